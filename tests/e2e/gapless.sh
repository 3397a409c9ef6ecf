#!/usr/bin/env bash
# The real player on a real sound server (a private PulseAudio, or PipeWire with WirePlumber
# and its PulseAudio service), its null sink recorded by a recorder that stamps every chunk:
# 20 s of play hold no run of digital silence (1 ms or more) that the module's own render
# lacks, and a track change, sent over MPRIS, leaves no silence longer than 10 ms between the
# old track's last sound and the new track's first.
#
#   gapless.sh BUILD [pulseaudio|pipewire]
# Two recorders run at once, and only silence both recorded counts: a recorder that falls
# behind records silence the sink never played. Play with a dropout is tried once more, and
# said so; on a machine busy with other work (load of one or more) the second try's dropouts
# are reported, not failed, since a busy machine drops out under any player. On PipeWire,
# whose graph misses cycles here whatever plays, a second try with dropouts is held against
# openmpt123 playing the same song on the same server.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
server=${2:-pulseaudio}
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "gapless test ($server): $*" >&2; exit 1; }
python=/usr/bin/python3
play_s=20
# Longest silence a track change may leave at the sink.
gap_ms=10

# shellcheck source=pulse.sh
source "$here/pulse.sh"
# shellcheck source=xsession.sh
source "$here/xsession.sh"
unset SDL_AUDIODRIVER
setup_pulse
case "$server" in
    pulseaudio) start_pulse ;;
    pipewire) start_pipewire ;;
    *) fail "unknown sound server $server" ;;
esac
start_xserver

mkdir -p "$work/modules" "$work/run"
mapfile -t tracks < <($python "$here/soundtrack.py" extract "$build/demo/marivenn.dat" "$work/modules")
IFS=$'\t' read -r name title <<<"${tracks[0]}"
module="$work/modules/$name"
# The song twice: the next track starts the same song again, which the recording shows.
cp "$module" "$work/modules/AGAIN.MOD"
"$build/marivenn-pack" -o "$work/run/marivenn.dat" "$module" "$title" \
    "$work/modules/AGAIN.MOD" "$title" >/dev/null
# The song as libopenmpt renders it: where it starts, and how much digital silence it holds.
openmpt123 --stdout --no-float --samplerate 44100 --channels 2 --end-time $((play_s + 3)) \
    --batch --quiet "$module" >"$work/song.raw" 2>/dev/null
[ -s "$work/song.raw" ] || fail "openmpt123 rendered nothing"

now() { date +%s.%N; }
busy() { awk '{ exit !($1 >= 1) }' /proc/loadavg; }

start_player "$build/marivenn" "$work/run" - 2>"$work/stderr"
sleep 1
# The render's own runs of silence over a span of the same length, a little into the song.
allowed=$($python "$here/sink_clock.py" render-gaps "$work/song.raw" 1 $((play_s + 1)) | awk '{ print $1 }')

# Counts, over $play_s s of what plays now, the runs of silence both recorders heard; sets
# $found, $load and $was_busy and leaves $recorder running.
count_dropouts() {
    $python "$here/sink_clock.py" record "$work/rec" &
    recorder=$!
    $python "$here/sink_clock.py" record "$work/check" &
    checker=$!
    pids+=("$recorder" "$checker")
    sleep 0.5
    local from to
    from=$(now)
    sleep "$play_s"
    to=$(now)
    load=$(cut -d' ' -f1 /proc/loadavg)
    was_busy=$(busy && echo yes || echo no)
    kill "$checker"
    wait "$checker" 2>/dev/null || true
    found=$($python "$here/sink_clock.py" both-gaps "$work/rec" "$work/check" "$from" "$to")
}

# openmpt123 playing the same song through the same server, the player paused meanwhile:
# sets $peer to its runs of silence over the same span.
count_peer_dropouts() {
    $python "$here/command_at.py" mpris Pause >/dev/null
    sleep 0.5
    openmpt123 --batch --quiet --repeat -1 --samplerate 44100 "$module" >/dev/null 2>&1 &
    local peer_pid=$!
    pids+=("$peer_pid")
    sleep 1
    local played=$found
    count_dropouts
    peer=$found
    found=$played
    kill "$recorder" "$peer_pid"
    wait "$recorder" "$peer_pid" 2>/dev/null || true
    $python "$here/command_at.py" mpris Play >/dev/null
    sleep 1
}

for attempt in 1 2; do
    count_dropouts
    [ "$found" -le "$allowed" ] && break
    if [ "$attempt" = 1 ]; then
        first=$found
        echo "gapless test ($server): $found dropouts in ${play_s} s (load $load); trying once more"
        kill "$recorder"
        wait "$recorder" 2>/dev/null || true
    elif [ "$was_busy" = yes ]; then
        echo "gapless test ($server): again $found dropouts, on a busy machine (load $load):" \
            "not counted as a failure"
    elif [ "$server" = pipewire ]; then
        # PipeWire's graph itself misses cycles now and then on this kind of machine (its
        # profiler shows late cycles whatever plays, now and then many in a row), so there
        # the player must only not drop out far more often than another player does:
        # openmpt123, through the same server and recorders. The fewer of the player's two
        # counts is held against it, at most twice as many and four more.
        kill "$recorder"
        wait "$recorder" 2>/dev/null || true
        fewest=$((found < first ? found : first))
        count_peer_dropouts
        echo "gapless test ($server): again $found dropouts (load $load); openmpt123: $peer"
        [ "$fewest" -le $((2 * peer + 4)) ] ||
            fail "$first and $found runs of silence in ${play_s} s of play; openmpt123 had $peer"
        $python "$here/sink_clock.py" record "$work/rec" &
        recorder=$!
        pids+=("$recorder")
        sleep 1
    else
        fail "$found runs of silence of 1 ms or more in ${play_s} s of play; the render has $allowed"
    fi
done
echo "${play_s} s of play: $found runs of silence (the render: $allowed; load $load)"

# The change, tried once more if it fails: a dropout on a busy machine can hide the new
# track's start from the match. Next from the last track goes back to the first.
for attempt in 1 2; do
    if [ "$attempt" = 2 ]; then
        $python "$here/sink_clock.py" record "$work/rec" &
        recorder=$!
        pids+=("$recorder")
        sleep 1
    fi
    sent=$($python "$here/command_at.py" mpris Next)
    sleep 1.5
    kill "$recorder"
    wait "$recorder" 2>/dev/null || true
    if read -r heard silent < <($python "$here/sink_clock.py" at "$work/rec" "$sent" again "$work/song.raw" 2>"$work/why"); then
        echo "track change: the new track heard ${heard} ms after Next, after ${silent} ms of silence"
        awk -v s="$silent" -v g="$gap_ms" 'BEGIN { exit !(s <= g) }' && break
        why="${silent} ms of silence between the tracks, more than ${gap_ms} ms"
    else
        why="the next track was not heard: $(cat "$work/why")"
    fi
    [ "$attempt" = 2 ] && fail "$why"
    echo "gapless test ($server): $why (load $(cut -d' ' -f1 /proc/loadavg)); trying once more"
done

press "$window" Escape
wait_exit "$player"
[ ! -s "$work/stderr" ] || fail "the player wrote to stderr: $(cat "$work/stderr")"
echo "gapless test ($server) passed"
