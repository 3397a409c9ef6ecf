#!/usr/bin/env bash
# What playing costs the desktop, and how soon a change is heard: the player, openmpt123 and
# mpv play the same module on one private sound server (null sink), one after the other in
# each round, in the reverse order every other round.
#
# All play at the player's rate, 44.1 kHz, so the server converts the same for each.
#
# Cost: each program plays alone for $window_s s with nothing recording (a recorder is a
# client too and would set the server's period). CPU from the nanoseconds every thread ran
# (/proc/PID/task/*/schedstat, exact where utime and stime count 10 ms ticks), wake-ups from
# the voluntary and involuntary context switches of all threads (/proc/PID/task/*/status),
# each over the threads alive at both ends of the window; "server" sums the sound server's processes (pulseaudio; or
# pipewire, pipewire-pulse and wireplumber). The period is the sink latency PulseAudio
# configures for the program's stream, or the quantum PipeWire's graph runs at.
#
# Heard: a recorder (tests/e2e/sink_clock.py) stamps every chunk the sink's monitor delivers
# with the wall clock, so each recorded sample has a moment. Commands carry their own stamp:
# the player's over MPRIS, mpv's over its IPC socket (tests/e2e/command_at.py). The same
# recorder hears both programs, so its own delay (the monitor's and parec's) is in both
# figures alike and cancels in their difference. Pause: the start of the silence after the
# command; resume: the first sound; change: the same song started again from its beginning
# (the archive and mpv's list hold it twice), found where the song's first 50 ms as first
# heard recur, with the silence just before it. Dropouts: runs of digital silence of 1 ms or
# more while playing (the module's own render has none), over $window_s s.
#
# First sound: from the moment a program is started to its first sound at the sink. On
# PulseAudio this uses a server whose sink renders in small blocks from the start
# (start_pulse_in_time), as a sound card does.
#
# Prints one line per figure, each the median of the rounds; columns player, openmpt123, mpv
# ("-" where a program has no such figure).
#   bench/audio_cost.sh [BUILD_DIR] [ROUNDS] [pulseaudio|pipewire] [busy]
# "busy" keeps one process spinning on a core throughout (the machine made busy).
# mpv is installed here if it is missing; CI does not need it.
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
server=${3:-pulseaudio}
load=${4:-}
here=$(dirname "$(realpath "$0")")
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$build" "$rounds" "$server" "$load"
fi
e2e="$here/../tests/e2e"
window_s=10
# shellcheck source=../tests/e2e/cleanup.sh
source "$e2e/cleanup.sh"
fail() { echo "audio_cost: $*" >&2; exit 1; }
command -v openmpt123 >/dev/null || fail "openmpt123 is not installed (scripts/install-deps.sh)"
if ! command -v mpv >/dev/null; then
    apt-get install -y --no-install-recommends mpv >/dev/null 2>&1 || fail "mpv could not be installed"
fi
python=/usr/bin/python3

# shellcheck source=../tests/e2e/pulse.sh
source "$e2e/pulse.sh"
# shellcheck source=../tests/e2e/xsession.sh
source "$e2e/xsession.sh"
unset SDL_AUDIODRIVER
setup_pulse
start_server() {
    case "$server" in
        pulseaudio)
            start_pulse
            server_pids=("$pulse")
            ;;
        pipewire)
            start_pipewire
            server_pids=("${pipewire_pids[@]}")
            ;;
        *) fail "unknown sound server $server" ;;
    esac
}
start_server
if [ "$server" = pulseaudio ]; then
    pactl load-module module-null-source source_name=silence rate=44100 channels=2 >/dev/null
fi
start_xserver
if [ "$load" = busy ]; then
    (while :; do :; done) &
    pids+=($!)
fi

mkdir -p "$work/modules" "$work/run"
mapfile -t tracks < <($python "$e2e/soundtrack.py" extract "$build/demo/marivenn.dat" "$work/modules")
IFS=$'\t' read -r name title <<<"${tracks[0]}"
module="$work/modules/$name"
# The song twice: the next track is the same song from its start, which the recording shows.
cp "$module" "$work/modules/AGAIN.MOD"
"$build/marivenn-pack" -o "$work/run/marivenn.dat" "$module" "$title" "$work/modules/AGAIN.MOD" "$title" >/dev/null

# The song's start as libopenmpt renders it, to find it in the recordings.
openmpt123 --stdout --no-float --samplerate 44100 --channels 2 --end-time 1 --batch --quiet \
    "$module" >"$work/song.raw" 2>/dev/null

# "TID SWITCHES RUN_NS" for every thread of the given processes: its voluntary and
# involuntary context switches, and the nanoseconds it ran.
threads() {
    local p t
    for p in "$@"; do
        for t in /proc/"$p"/task/*; do
            awk -v t="${t##*/}" 'FILENAME ~ /status$/ && /ctxt_switches/ { s += $2 }
                FILENAME ~ /schedstat$/ { n = $1 } END { if (n != "") print t, s, n }' \
                "$t/status" "$t/schedstat" 2>/dev/null || true
        done
    done
}
# Column $1 of threads() summed from list $2 to list $3, over the threads in both (a thread
# that ended took its count with it).
grown() { awk -v c="$1" 'NR == FNR { a[$1] = $c; next } ($1 in a) { s += $c - a[$1] } END { printf "%.0f\n", s + 0 }' "$2" "$3"; }
# Prints "CLIENT_CPU% CLIENT_WAKEUPS/s SERVER_CPU% SERVER_WAKEUPS/s" of client $1 and the
# server's processes over the next $2 seconds.
measure() {
    threads "$1" >"$work/w0"
    threads "${server_pids[@]}" >"$work/v0"
    sleep "$2"
    threads "$1" >"$work/w1"
    threads "${server_pids[@]}" >"$work/v1"
    awk -v c="$(grown 3 "$work/w0" "$work/w1")" -v w="$(grown 2 "$work/w0" "$work/w1")" \
        -v s="$(grown 3 "$work/v0" "$work/v1")" -v v="$(grown 2 "$work/v0" "$work/v1")" -v t="$2" \
        'BEGIN { printf "%.2f %.1f %.2f %.1f\n", 100 * c / 1e9 / t, w / t, 100 * s / 1e9 / t, v / t }'
}
# The period the server runs at while the one program plays, in ms.
period_ms() {
    if [ "$server" = pulseaudio ]; then
        pactl list sinks | awk '/^[[:space:]]*Latency:/ { printf "%.1f\n", $(NF - 1) / 1000; exit }'
    else
        # pw-top's first screen with figures; its first row is the driver, which runs the
        # graph: the quantum in frames at the graph's rate. (This pw-top has no batch mode.)
        TERM=xterm script -qc "timeout 1.5 pw-top" /dev/null 2>/dev/null | $python -c '
import re, sys
screens = sys.stdin.read().split("\033[H\033[2J")
for screen in reversed(screens):
    rows = re.findall(r"R\s+\d+\s+(\d+)\s+(\d+)\s+[\d.]+[um]s", screen)
    if rows:
        q, r = map(int, rows[0])
        print(f"{1000 * q / r:.1f} ({q} frames)")
        break
else:
    print("-")'
    fi
}
# Records into $work/rec. While it records, every program meets the same sink period, so the
# delay between a sample reaching the sink and reaching the recorder is the same for all: on
# PulseAudio a silent loopback holds the sink to 20 ms; on PipeWire the recorder's own 30 ms
# hold the graph to a quantum of 1024 frames.
start_recording() {
    if [ "$server" = pulseaudio ]; then
        loopback=$(pactl load-module module-loopback source=silence sink=out latency_msec=20)
    fi
    start_clock_recording "$work/${1:-rec}"
}
end_recording() {
    end_clock_recording
    if [ "$server" = pulseaudio ]; then
        pactl unload-module "$loopback"
    fi
}
# A figure that could not be found is "-" (the round's line on stderr tells which).
heard() { $python "$e2e/sink_clock.py" at "$work/rec" "$@" 2>>"$work/heard.log" || echo "- -"; }
gaps() { { $python "$e2e/sink_clock.py" gaps "$work/rec" "$1" "$2" 2>>"$work/heard.log" || echo -; } | awk '{ print $1 }'; }
now() { date +%s.%N; }
mpv_cmd() { $python "$e2e/command_at.py" mpv "$work/mpv.sock" "$@"; }
player_cmd() { $python "$e2e/command_at.py" mpris "$1"; }
# First sound after start-up, in ms: $@ is the program.
first_sound() {
    local t
    start_recording
    t=$(now)
    # Started in the archive's folder by the shell that forks it, with no shell of its own.
    (cd "$work/run" && exec "$@") >/dev/null 2>&1 &
    local started=$!
    pids+=("$started")
    sleep 2
    end_recording
    kill "$started" 2>/dev/null || true
    wait "$started" 2>/dev/null || true
    heard "$t" sound | awk '{ print $1 }'
}

: >"$work/rows"
# openmpt123: cost and dropouts.
play_openmpt123() {
    openmpt123 --batch --quiet --repeat -1 --samplerate 44100 "$module" >/dev/null 2>&1 &
    ref=$!
    pids+=("$ref")
    sleep 2
    read -r o_cpu o_wake o_scpu o_swake < <(measure "$ref" "$window_s")
    o_period=$(period_ms)
    start_recording
    t0=$(now)
    sleep "$window_s"
    t1=$(now)
    o_gaps=$(gaps "$t0" "$t1")
    end_recording
    kill "$ref"
    wait "$ref" 2>/dev/null || true
}

# mpv: cost, dropouts, and what is heard after its commands.
play_mpv() {
    mpv --no-config --no-video --really-quiet --ao=pulse --loop-playlist=inf \
        --input-ipc-server="$work/mpv.sock" "$module" "$work/modules/AGAIN.MOD" >/dev/null 2>&1 &
    mpvpid=$!
    pids+=("$mpvpid")
    sleep 2
    read -r m_cpu m_wake m_scpu m_swake < <(measure "$mpvpid" "$window_s")
    m_period=$(period_ms)
    start_recording
    t0=$(now)
    sleep "$window_s"
    t1=$(now)
    m_gaps=$(gaps "$t0" "$t1")
    t=$(mpv_cmd set_property pause true)
    sleep 1
    t1=$(mpv_cmd set_property pause false)
    sleep 1
    t2=$(mpv_cmd playlist-next)
    sleep 1.5
    end_recording
    m_stop=$(heard "$t" stop | awk '{ print $1 }')
    m_resume=$(heard "$t1" sound | awk '{ print $1 }')
    read -r m_change m_gap < <(heard "$t2" again "$work/song.raw")
    kill "$mpvpid"
    wait "$mpvpid" 2>/dev/null || true
}

# The player: cost, dropouts, what is heard after its commands, and its cost while paused.
play_player() {
    start_player "$build/marivenn" "$work/run" -
    sleep 2
    read -r p_cpu p_wake p_scpu p_swake < <(measure "$player" "$window_s")
    p_period=$(period_ms)
    start_recording
    t0=$(now)
    sleep "$window_s"
    t1=$(now)
    p_gaps=$(gaps "$t0" "$t1")
    t=$(player_cmd Pause)
    sleep 1
    t1=$(player_cmd Play)
    sleep 1
    t2=$(player_cmd Next)
    sleep 1.5
    end_recording
    p_stop=$(heard "$t" stop | awk '{ print $1 }')
    p_resume=$(heard "$t1" sound | awk '{ print $1 }')
    read -r p_change p_gap < <(heard "$t2" again "$work/song.raw")
    player_cmd Pause >/dev/null
    sleep 1
    read -r pp_cpu pp_wake pp_scpu pp_swake < <(measure "$player" 5)
    press "$window" Escape
    wait_exit "$player"
}

for round in $(seq "$rounds"); do
    # Every other round the other way round, so that what one program leaves the server
    # (and the machine) in weighs on each alike.
    if [ $((round % 2)) = 1 ]; then
        play_openmpt123
        play_mpv
        play_player
    else
        play_player
        play_mpv
        play_openmpt123
    fi
    echo "$p_cpu $o_cpu $m_cpu $p_scpu $o_scpu $m_scpu $p_wake $o_wake $m_wake $p_swake $o_swake $m_swake" \
        "$p_stop $m_stop $p_resume $m_resume $p_change $m_change $p_gap $m_gap $p_gaps $o_gaps $m_gaps" \
        "$pp_cpu $pp_wake $pp_scpu $pp_swake" >>"$work/rows"
    echo "$p_period|$o_period|$m_period" >>"$work/periods"
    echo "round $round: $(tail -1 "$work/rows")" >&2
    [ ! -s "$work/heard.log" ] || { sed 's/^/  not found: /' "$work/heard.log" >&2; : >"$work/heard.log"; }
done

# First sound after start-up: on PulseAudio through a sink that already renders in small
# blocks; PipeWire's graph starts when a stream arrives.
if [ "$server" = pulseaudio ]; then
    kill_pulse
    start_pulse_in_time
    start_recording() { start_clock_recording "$work/rec"; }
    end_recording() { end_clock_recording; }
fi
: >"$work/first"
for _ in $(seq "$rounds"); do
    p_first=$(first_sound "$build/marivenn")
    o_first=$(first_sound openmpt123 --batch --quiet --samplerate 44100 "$module")
    echo "$p_first $o_first" >>"$work/first"
done

median() { grep -E '^-?[0-9.]+$' | sort -g | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }
col() { awk -v c="$2" '{ print $c }' "$1" | median; }
r="$work/rows"
echo "server $server${load:+ ($load)}, $rounds rounds, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "playing-client-cpu% $(col "$r" 1) $(col "$r" 2) $(col "$r" 3)"
echo "playing-server-cpu% $(col "$r" 4) $(col "$r" 5) $(col "$r" 6)"
# Client and server together against openmpt123's in the same round: the machine's drift
# between rounds cancels in the ratio.
ratio() { awk -v a="$1" -v b="$2" '$b + $(b + 3) > 0 { printf "%.2f\n", ($a + $(a + 3)) / ($b + $(b + 3)) }' "$r" | median; }
echo "playing-total-cpu-per-openmpt123 $(ratio 1 2) 1 $(ratio 3 2)"
echo "playing-client-wakeups/s $(col "$r" 7) $(col "$r" 8) $(col "$r" 9)"
echo "playing-server-wakeups/s $(col "$r" 10) $(col "$r" 11) $(col "$r" 12)"
echo "period-ms $(tail -1 "$work/periods")"
echo "pause-heard-ms $(col "$r" 13) - $(col "$r" 14)"
echo "resume-heard-ms $(col "$r" 15) - $(col "$r" 16)"
echo "change-heard-ms $(col "$r" 17) - $(col "$r" 18)"
echo "change-silence-ms $(col "$r" 19) - $(col "$r" 20)"
echo "dropouts-per-${window_s}s $(col "$r" 21) $(col "$r" 22) $(col "$r" 23)"
echo "paused-client-cpu%/wakeups $(col "$r" 24) $(col "$r" 25)"
echo "paused-server-cpu%/wakeups $(col "$r" 26) $(col "$r" 27)"
echo "first-sound-ms $(col "$work/first" 1) $(col "$work/first" 2) -"
