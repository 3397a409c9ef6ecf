#!/usr/bin/env bash
# The player on SDL's own output (SDL_AUDIODRIVER names a driver) when SDL loses the device:
# here SDL's PulseAudio driver, on a private PulseAudio server that is restarted under it.
# SDL does not open a lost device again; the player does when something is next to sound, so
# after the restart Pause and Continue must bring the sound back within 2 s.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "SDL device test: $*" >&2; exit 1; }

# shellcheck source=pulse.sh
source "$here/pulse.sh"
# shellcheck source=xsession.sh
source "$here/xsession.sh"
setup_pulse
start_pulse_in_time
start_xserver
now() { date +%s.%N; }

# Records the sink's monitor for $2 seconds after running command $3 (if any) and checks
# that it sounds within $4 s of that moment; "silent" instead of a limit checks the opposite.
heard() {
    local name=$1 seconds=$2 action=$3 limit=$4 acted
    record_sink "$work/$name.raw"
    sleep 1
    acted=$(now)
    [ -z "$action" ] || eval "$action"
    sleep "$seconds"
    stop_recording "$work/$name.raw"
    if [ "$limit" = silent ]; then
        /usr/bin/python3 "$here/sound_onset.py" "$work/$name.raw" silent
        return
    fi
    /usr/bin/python3 "$here/sound_onset.py" "$work/$name.raw" \
        "$(awk -v b="$began" -v a="$acted" 'BEGIN { printf "%.6f", b - a }')" "$limit"
}

mkdir -p "$work/run"
cp "$build/demo/marivenn.dat" "$work/run/"
export SDL_AUDIODRIVER=pulseaudio
start_player "$build/marivenn" "$work/run" -
heard playing 2 "" 2 || fail "the player did not sound through SDL's PulseAudio driver"

kill_pulse
sleep 1
start_pulse_in_time
# SDL's driver does not come back with the server by itself.
heard lost 2 "" silent || fail "the lost device sounded without being opened again"
heard resumed 2 'press "$window" alt+p; press "$window" alt+r' 2 ||
    fail "Pause and Continue did not open the lost device again"

press "$window" Escape
wait_exit "$player"
wait "$player" || fail "the player ended with status $?"
echo "SDL device test passed"
