#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the player need.
# Idempotent: packages already present are left alone, and the package lists are only
# refreshed when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
    qt6-base-dev libopenmpt-dev libsdl2-dev libasound2-dev libpulse-dev libpipewire-0.3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-format sox xvfb xdotool
    dpkg-dev desktop-file-utils appstream file imagemagick python3 python3-numpy
    # Debian's checks of the built package.
    lintian
    # The desktop's media controls: a private session bus and a client that drives the player.
    dbus playerctl
    # Benchmarks send MPRIS commands stamped with the moment they leave.
    python3-dbus
    # The accessibility test: the AT-SPI bus and a pyatspi client.
    at-spi2-core python3-pyatspi
    # The real-window test on a window manager and on Wayland: openbox on the X server,
    # weston nested in it with Qt's Wayland platform; xprop tells when openbox runs.
    openbox weston qt6-wayland x11-utils
    # A real sound server for the sound-server test and the audio benchmark, and the player
    # the benchmark compares with.
    pulseaudio pulseaudio-utils openmpt123
)
# Installed without what they recommend: the sound-server test and the audio bench again on
# PipeWire, with its PulseAudio service and WirePlumber. Their recommendations (a user
# session's bus activation, a realtime kit) serve a login session, which the tests start
# privately, and would bring systemd into a container.
bare_packages=(
    pipewire pipewire-pulse wireplumber
)

not_installed() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_bare < <(not_installed "${bare_packages[@]}")

if [ ${#missing[@]} -gt 0 ] || [ ${#missing_bare[@]} -gt 0 ]; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    echo "Installing: ${missing[*]} ${missing_bare[*]}"
    "${sudo_cmd[@]}" apt-get update -q
    if [ ${#missing[@]} -gt 0 ]; then
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
    fi
    if [ ${#missing_bare[@]} -gt 0 ]; then
        DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
            --no-install-recommends "${missing_bare[@]}"
    fi
fi
