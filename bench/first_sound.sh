#!/usr/bin/env bash
# How soon the first sound comes after start-up, the player against openmpt123: from the
# moment a program is started to its first sound at the sink of a private sound server, as
# a recorder that stamps every chunk the sink's monitor delivers (tests/e2e/sink_clock.py)
# hears it. The same recorder hears both programs, alternating in each round.
#
# On PulseAudio the sink renders in small blocks from the start (start_pulse_in_time), as a
# sound card does; on PipeWire (with its PulseAudio service) the graph starts when a stream
# arrives.
#
# Prints the median of the rounds, player and openmpt123 (and the player of OTHER_BUILD_DIR,
# another build to compare with, when given), and every round on stderr.
#   bench/first_sound.sh [BUILD_DIR] [ROUNDS] [pulseaudio|pipewire] [OTHER_BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-5}
server=${3:-pulseaudio}
other=${4:+$(realpath "$4")}
here=$(dirname "$(realpath "$0")")
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$build" "$rounds" "$server" "$other"
fi
e2e="$here/../tests/e2e"
# shellcheck source=../tests/e2e/cleanup.sh
source "$e2e/cleanup.sh"
fail() { echo "first_sound: $*" >&2; exit 1; }
command -v openmpt123 >/dev/null || fail "openmpt123 is not installed (scripts/install-deps.sh)"
python=/usr/bin/python3

# shellcheck source=../tests/e2e/pulse.sh
source "$e2e/pulse.sh"
# shellcheck source=../tests/e2e/xsession.sh
source "$e2e/xsession.sh"
unset SDL_AUDIODRIVER
setup_pulse
case "$server" in
    pulseaudio) start_pulse_in_time ;;
    pipewire) start_pipewire ;;
    *) fail "unknown sound server $server" ;;
esac
start_xserver

mkdir -p "$work/modules" "$work/run"
mapfile -t tracks < <($python "$e2e/soundtrack.py" extract "$build/demo/marivenn.dat" "$work/modules")
IFS=$'\t' read -r name title <<<"${tracks[0]}"
module="$work/modules/$name"
cp "$build/demo/marivenn.dat" "$work/run/marivenn.dat"

now() { date +%s.%N; }
# First sound after start-up, in ms: $@ is the program, started in the folder of the archive
# by the shell that forks it (no shell of its own between, which would add its start-up).
first_sound() {
    local t started recorder
    $python "$e2e/sink_clock.py" record "$work/rec" &
    recorder=$!
    pids+=("$recorder")
    sleep 0.5
    t=$(now)
    (cd "$work/run" && exec "$@") >/dev/null 2>&1 &
    started=$!
    pids+=("$started")
    sleep 2
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
    $python "$e2e/sink_clock.py" at "$work/rec" "$t" sound 2>/dev/null | awk '{ print $1 }' || echo -
}

: >"$work/first"
load=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
    p=$(first_sound "$build/marivenn")
    o=$(first_sound openmpt123 --batch --quiet --samplerate 44100 "$module")
    a=
    if [ -n "$other" ]; then
        a=$(first_sound "$other/marivenn")
        a=${a:--}
    fi
    echo "round $round: ${p:--} ${o:--} $a" >&2
    echo "${p:--} ${o:--} $a" >>"$work/first"
done
median() { grep -E '^-?[0-9.]+$' | sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
echo "server $server, $rounds rounds, load before: $load"
echo "first-sound-ms $(col "$work/first" 1) $(col "$work/first" 2)${other:+ $(col "$work/first" 3)}"
