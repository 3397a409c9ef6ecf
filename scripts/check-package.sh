#!/usr/bin/env bash
# Checks the built .deb with lintian (any error or warning fails), installs it on this
# machine with apt (which brings in its dependencies), runs the installed program on its X
# server and a private session bus from a folder holding the installed demo soundtrack with
# SDL's disk driver capturing, checks that the window appeared, the sound is real and the
# media controls show the installed icon, ends it with Esc and removes the package again. CI
# runs it on its fresh machine after the tests; it changes the system, so the test command
# does not.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
(cd build && cpack >/dev/null)
deb=$(realpath build/package/marivenn_*_amd64.deb)
if ! findings=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "package check: lintian finds fault with $deb:" >&2
    grep -v '^running with root privileges' <<<"$findings" >&2
    exit 1
fi
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "$deb" >/dev/null

# shellcheck source=../tests/e2e/cleanup.sh
source tests/e2e/cleanup.sh
cleanup_last() {
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q marivenn >/dev/null || true
}
fail() { echo "package check: $*" >&2; exit 1; }

# shellcheck source=../tests/e2e/xsession.sh
source tests/e2e/xsession.sh
start_xserver

cp /usr/share/marivenn/demo/marivenn.dat "$work/"
start_player marivenn "$work" "$work/out.raw"
sleep 2
art=$(playerctl --player=marivenn metadata mpris:artUrl 2>&1 || true)
[[ "$art" == file:///usr/share/icons/hicolor/*/apps/marivenn.png ]] ||
    fail "the media controls do not show the installed icon: $art"
press "$window" Escape
wait_exit "$player"
rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/out.raw" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
awk -v rms="$rms" 'BEGIN { exit !(rms > 0.01) }' || fail "the installed player made no sound (RMS $rms)"
echo "package check: $(basename "$deb") installed, played the demo (RMS $rms) and ended on Esc"
