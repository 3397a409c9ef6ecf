#!/usr/bin/env bash
# What a blind user hears: the real player with the real Orca screen reader, on a private
# X server, D-Bus session and accessibility bus, Orca with a settings folder of its own and
# its default settings, and speech-dispatcher configured privately with an output module that
# appends each utterance to a file instead of speaking it. Keys are real key presses
# (xdotool). Run twice: Orca started before the player, and Orca started after it.
# Installs orca and speech-dispatcher when missing; everything started here is stopped here.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
phase=${2:-}

fail() {
    keep=1  # the folder with what was said stays for a look
    echo "screen reader test${phase:+ ($phase)}: $*" >&2
    exit 1
}

if [ -z "$phase" ]; then
    need=()
    for p in orca speech-dispatcher; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
    done
    if [ ${#need[@]} -gt 0 ]; then
        sudo_cmd=()
        [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
        # Without recommendations: no synthesiser or sound card is needed, only the text.
        # Waits for the package lock should another install be under way.
        install_needed() {
            DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q \
                -o DPkg::Lock::Timeout=120 --no-install-recommends "${need[@]}" >/dev/null
        }
        install_needed || { "${sudo_cmd[@]}" apt-get update -q >/dev/null && install_needed; } ||
            fail "could not install ${need[*]}"
    fi
    # Each phase on a fresh session bus of its own, as a fresh login has it.
    for p in orca-first orca-late; do
        dbus-run-session -- bash "$0" "$1" "$p" 2> >(grep -v 'fd limit' >&2)
    done
    echo "screen reader test passed"
    exit 0
fi

# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
trap 'keep=1' ERR
[ -z "${MARIVENN_KEEP:-}" ] || keep=1

mkdir -p "$work/home" "$work/runtime" "$work/run" "$work/config/speech-dispatcher/modules" \
    "$work/orca"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"

# shellcheck source=xsession.sh
source "$here/xsession.sh"
start_xserver

# The accessibility bus as a session starts it: no screen reader enabled yet.
/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)

# speech-dispatcher: its generic module "speaks" by appending the text to a file; the audio
# output it insists on opening is ALSA's null device.
said="$work/said.txt"
: >"$said"
cat >"$work/config/speech-dispatcher/speechd.conf" <<CONF
DisableAutoSpawn
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "log" "sd_generic" "log.conf"
DefaultModule log
LanguageDefaultModule "en" "log"
CONF
cat >"$work/config/speech-dispatcher/modules/log.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \'\$DATA\' >> $said"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "log"
DefaultVoice "log"
CONF
socket="$XDG_RUNTIME_DIR/speechd.sock"
speech-dispatcher --run-single --timeout 0 --config-dir "$work/config/speech-dispatcher" \
    --communication-method unix_socket --socket-path "$socket" --log-dir "$work" \
    >"$work/speechd.out" 2>&1 &
pids+=($!)
export SPEECHD_ADDRESS="unix_socket:$socket"
for _ in $(seq 200); do [ -S "$socket" ] && break; sleep 0.05; done
[ -S "$socket" ] || fail "speech-dispatcher did not start: $(cat "$work/speechd.out")"

# Utterances are read from line $mark on; each check waits for its text (bounded).
mark=0
utterances() { tail -n "+$((mark + 1))" "$said"; }
next_step() { mark=$(wc -l <"$said"); }
# hear TEXT [SECONDS]: waits until an utterance since the step began contains TEXT.
hear() {
    local text=$1 seconds=${2:-15}
    for _ in $(seq $((seconds * 10))); do
        utterances | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "expected to hear \"$text\"; heard: $(utterances | tr '\n' '|')"
}
# once TEXT: TEXT was heard exactly once since the step began, after speech settled.
once() {
    sleep 1
    local count
    count=$(utterances | grep -cF -- "$1" || true)
    [ "$count" -eq 1 ] || fail "heard \"$1\" $count times: $(utterances | tr '\n' '|')"
}
# key KEYS...: a step of real key presses to the player.
key() {
    next_step
    xdotool key --delay 100 "$@"
}

start_orca() {
    orca --user-prefs "$work/orca" ${MARIVENN_ORCA_DEBUG:+--debug-file "$work/orca.debug"} \
        >"$work/orca.out" 2>&1 &
    # Orca blocked inside a call into an application that never answers misses SIGTERM; it
    # alone may then be killed, so the test cannot hang.
    pids+=($!)
    last_resort+=($!)
    hear "Screen reader on" 30
}

cp "$build/demo/marivenn.dat" "$work/run/"
if [ "$phase" = orca-first ]; then
    next_step
    start_orca
    next_step
    (cd "$work/run" && SDL_AUDIODRIVER=dummy exec "$build/marivenn") &
    player=$!
    pids+=("$player")
    # The window opens with the list focused: its current line is heard with it.
    hear "Tracks" 30
    hear "01: "
    once "01: "
    line01=$(utterances | grep -F "01: " | head -1)

    # Alt+P pauses: the button's new caption is heard.
    key alt+p
    hear "Resume"
    once "Resume"

    # Ctrl+Enter plays line 02: its title is heard from the status line, and only that
    # (the caption that changes back with it follows from it).
    key Down
    hear "02: "
    line02=$(utterances | grep -F "02: " | head -1)
    title=$(sed -E 's/^.*02: (.*), [^,]*$/\1/' <<<"$line02")
    key ctrl+Return
    hear "Playing Track: $title"
    once "Playing Track: $title"
    if utterances | grep -qw "Pause"; then
        fail "the caption was announced with the track: $(utterances | tr '\n' '|')"
    fi
    # Again on the track that plays: nothing changed, nothing is announced.
    key ctrl+Return
    sleep 2
    if utterances | grep -qF "Playing Track"; then
        fail "a track started anew announced an unchanged status: $(utterances | tr '\n' '|')"
    fi

    # Space on the focused Pause button: its new caption is heard.
    key Tab Tab
    hear "Pause push button"
    key space
    hear "Resume"
    once "Resume"
    key space
    hear "Pause"
    once "Pause"

    # Back on the list, the system menu: Close reads without the tab before its key.
    key shift+Tab shift+Tab
    hear "02: "
    key alt+space
    next_step
    xdotool key --delay 300 Up Up
    hear "Close"
    if utterances | grep -q $'\t'; then
        fail "a menu item is heard with a raw tab: $(utterances | tr '\n' '|')"
    fi
    # The menu closes: the list's current line is heard again.
    key Escape
    hear "02: "

    # The About box: its memory row is heard with the rest of its text.
    key alt+space
    sleep 0.5
    key a
    hear "About Marivenn Music Player dialog"
    hear "Free Memory: "
    utterances | grep -qE "Free Memory: [0-9]+ KB" ||
        fail "the About box's memory reads: $(utterances | tr '\n' '|')"
    key Escape
    hear "02: "
    echo "Orca first: heard $line01 / Playing Track: $title / Resume / Pause / Close / Free Memory"
else
    (cd "$work/run" && SDL_AUDIODRIVER=dummy exec "$build/marivenn") &
    player=$!
    pids+=("$player")
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marivenn Music Player$' | head -1)
    [ -n "$window" ] || fail "the player window did not appear"
    # The user turns the screen reader on while the player runs.
    next_step
    start_orca
    key Tab
    hear "Open push button"
    key alt+p
    hear "Resume"
    once "Resume"
    echo "Orca after the player: heard Open push button / Resume"
fi

# Exit as the user does: Esc ends the player.
xdotool key Escape 2>/dev/null || true
wait_exit "$player"
echo "--- everything Orca said ($phase):"
cat "$said"
