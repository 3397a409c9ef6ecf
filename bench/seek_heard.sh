#!/usr/bin/env bash
# How soon a seek asked over MPRIS is heard at the sound server: the player plays the first
# demo track on a private PulseAudio server (null sink, rendering in small blocks from the
# start as a sound card does) and is asked SetPosition to a place in that track; a render of
# the track from that place (tests/e2e/seek_check.py) is looked for in the sink's recording.
#
# Heard: a recorder (tests/e2e/sink_clock.py) stamps every chunk the sink's monitor delivers
# with the wall clock; the command carries its own stamp, taken just before it is sent
# (tests/e2e/command_at.py). The anchor, through the same recorder and the same command path:
# a resume of the stream after it has been corked by a pause, which the server plays as soon
# as it is written; what the recorder itself adds is in both.
#
# Prints, each the median of the rounds, in ms after the command:
#   seek-heard SEEK_MS RESUME_MS
#   bench/seek_heard.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-5}
here=$(dirname "$(realpath "$0")")
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$build" "$rounds"
fi
e2e="$here/../tests/e2e"
# shellcheck source=../tests/e2e/cleanup.sh
source "$e2e/cleanup.sh"
fail() { echo "seek_heard: $*" >&2; exit 1; }
python=/usr/bin/python3

# shellcheck source=../tests/e2e/pulse.sh
source "$e2e/pulse.sh"
unset SDL_AUDIODRIVER
setup_pulse
start_pulse_in_time

mkdir -p "$work/modules" "$work/run"
mapfile -t tracks < <($python "$e2e/soundtrack.py" extract "$build/demo/marivenn.dat" "$work/modules")
IFS=$'\t' read -r name title <<<"${tracks[0]}"
module="$work/modules/$name"
"$build/marivenn-pack" -o "$work/run/marivenn.dat" "$module" "$title" >/dev/null
# Places to seek to, one per round in turn; each has its render.
places=(20 8 30 14 25)
for place in "${places[@]}"; do
    $python "$e2e/seek_check.py" render "$module" "$place" 1 "$work/from$place.raw"
done

(cd "$work/run" && QT_QPA_PLATFORM=offscreen exec "$build/marivenn") >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    playerctl --player=marivenn status >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1

command() { $python "$e2e/command_at.py" mpris "$@"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/rows"
for round in $(seq "$rounds"); do
    place=${places[$(((round - 1) % ${#places[@]}))]}
    start_clock_recording "$work/rec"
    sleep 0.5
    t=$(command SetPosition /net/marivenn/Player/Track/0 $((place * 1000000)))
    sleep 1
    end_clock_recording
    seek_ms=$($python "$e2e/seek_check.py" heard "$work/rec" "$t" "$work/from$place.raw") ||
        fail "round $round: the seek to $place s was not heard"

    command Pause >/dev/null
    # Long enough for the stream to be corked: the resume then sounds as soon as written.
    sleep 1
    start_clock_recording "$work/rec"
    sleep 0.5
    t=$(command Play)
    sleep 1
    end_clock_recording
    read -r resume_ms _ < <($python "$e2e/sink_clock.py" at "$work/rec" "$t" sound) ||
        fail "round $round: the resume was not heard"
    echo "$seek_ms $resume_ms" >>"$work/rows"
done
column() { awk -v c="$1" '{ print $c }' "$work/rows" | median; }
echo "seek-heard $(column 1) $(column 2)"
if [ -n "${SEEK_ROWS:-}" ]; then cat "$work/rows" >&2; fi
