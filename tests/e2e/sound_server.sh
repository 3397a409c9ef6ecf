#!/usr/bin/env bash
# The real player on a real sound server that comes and goes: a private PulseAudio server
# (or PipeWire with its PulseAudio service) with a null sink, its monitor recorded with parec,
# the player on a private X server. The player is started while no server runs and must
# sound within 2 s of one appearing; the server is stopped and started again, and the sound
# must be back within 2 s of its return. Paused, the player stays silent across a restart and
# sounds at once when resumed; a server that stops answering does not hold its window. It
# says nothing on the terminal throughout, and Esc ends it cleanly. On PipeWire all but the
# late start run again with a player started while PipeWire runs, which then plays through
# PipeWire's own library instead of its PulseAudio service.
#
#   sound_server.sh BUILD [pulseaudio|pipewire]
# PipeWire runs with WirePlumber, which needs a session bus: the script then runs on a
# private one.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
server=${2:-pulseaudio}
if [ "$server" = pipewire ] && [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "sound-server test ($server): $*" >&2; exit 1; }

# shellcheck source=pulse.sh
source "$here/pulse.sh"
# shellcheck source=xsession.sh
source "$here/xsession.sh"
unset SDL_AUDIODRIVER
setup_pulse
start_xserver
# PipeWire starts a stream that was corked in 0.1 to 0.45 s, so there a resume has a second,
# and a pause is not timed: the resume it would be measured against varies more than the
# rewrite saves.
case "$server" in
    pulseaudio)
        start_server() { start_pulse_in_time; }
        kill_server() { kill_pulse; }
        resume_within=0.5
        ;;
    pipewire)
        start_server() { start_pipewire; }
        kill_server() { kill_pipewire; }
        resume_within=1.0
        ;;
    *) fail "unknown sound server $server" ;;
esac
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$2" 'BEGIN { split(b, f, "/"); printf "%.3f\n", a - (f[2] ? f[1] / f[2] : b) }'; }

# Records the sink's monitor for $2 seconds into $work/$1.raw.
record_for() {
    record_sink "$work/$1.raw"
    sleep "$2"
    stop_recording "$work/$1.raw"
}
# Checks that recording $1 sounds within $3 s of moment $2.
sounds_by() {
    /usr/bin/python3 "$here/sound_onset.py" "$work/$1.raw" "$(since "$began" "$2")" "$3" ||
        fail "$1: no sound within $3 s"
}

# Resumes the player and sets $resumed to what sound_onset.py says of the first sound.
resume_and_measure() {
    record_sink "$work/resumed.raw"
    sleep 1
    xdotool windowfocus "$window"
    sleep 0.2
    pressed=$(now)
    xdotool key alt+r
    sleep 2
    stop_recording "$work/resumed.raw"
    resumed=$(sounds_by resumed "$pressed" "$resume_within") || exit 1
    echo "$resumed"
}
# Pauses the player; succeeds when the sound stops within 60 ms of the time the last resume
# took to be heard.
pause_heard_promptly() {
    record_sink "$work/pause.raw"
    sleep 1
    xdotool windowfocus "$window"
    sleep 0.2
    pressed=$(now)
    xdotool key alt+p
    sleep 1.5
    stop_recording "$work/pause.raw"
    /usr/bin/python3 "$here/sound_onset.py" "$work/pause.raw" "$(since "$began" "$pressed")" \
        "$(awk '{ print $2 + 0.06 }' <<<"$resumed")" stop
}

mkdir -p "$work/run"
cp "$build/demo/marivenn.dat" "$work/run/"
# Starts the player; sets $player and $window.
start_the_player() {
    (cd "$work/run" && exec "$build/marivenn") >"$work/player.out" 2>&1 &
    player=$!
    pids+=("$player")
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marivenn Music Player$' | head -1)
    [ -n "$window" ] || fail "the player window did not appear ($1)"
}

# The server is stopped and started again: the sound is back within 2 s of its return, and a
# player paused across a restart stays silent and sounds when resumed.
restarts() {
    kill_server
    sleep 1.5
    start_server
    up=$(now)
    record_for restarted-server 3
    sounds_by restarted-server "$up" 2

    press "$window" alt+p
    sleep 0.5
    kill_server
    sleep 1.5
    start_server
    record_for paused 2
    /usr/bin/python3 "$here/sound_onset.py" "$work/paused.raw" silent ||
        fail "the player sounded while paused"
    resume_and_measure

    # The server holds much more than 50 ms of sound ahead; a pause is still heard at once
    # because the player rewrites what is not yet heard. A key takes a while to reach the
    # player through the X server and Qt, and the recording's timing has an offset of its
    # own: the resume before it, which sounds as soon as the corked stream is filled,
    # measures both, and the pause must be heard within 60 ms of that (a held buffer that
    # is not rewritten: ~110 ms more, every time). A busy machine can hold back one key or
    # one recording by more than that, so a slow pause is tried again, up to three times,
    # after a fresh resume.
    for attempt in 1 2 3; do
        [ "$server" = pulseaudio ] || break
        pause_heard_promptly && break
        [ "$attempt" -lt 3 ] || fail "the pause was not heard in time, three times"
        echo "a slow pause; resuming and trying again"
        resume_and_measure
    done
}

# A sound server (process $1) that stops answering (stopped, not ended) must not hold the
# window: a pause asks it where playback stands and waits only briefly for the answer. While
# it is stopped the player pauses and still opens its About box; the box is closed again and
# the server let go on.
stops_answering() {
    press "$window" alt+r
    sleep 0.5
    kill -STOP "$1"
    press "$window" alt+p
    press "$window" alt+space a
    about=$(timeout 5 xdotool search --sync --onlyvisible --name '^About Marivenn Music Player$' |
        head -1) || true
    kill -CONT "$1"
    [ -n "$about" ] || fail "the window did not answer while the sound server was stopped"
    press "$about" Escape
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^About Marivenn Music Player$' >/dev/null || break
        sleep 0.05
    done
}

# Esc ends the player like Exit: the output closes while the server runs.
end_the_player() {
    press "$window" Escape
    wait_exit "$player"
    wait "$player" || fail "the player ended with status $?"
    if [ -s "$work/player.out" ]; then
        cat "$work/player.out" >&2
        fail "the player wrote to the terminal"
    fi
}

start_the_player "without a sound server"
sleep 1
start_server
up=$(now)
record_for late-server 3
sounds_by late-server "$up" 2
restarts
stops_answering "$pulse"
end_the_player

# With PipeWire running when it starts, the player plays through PipeWire's own library:
# the same again, the daemon itself being the server that stops answering.
if [ "$server" = pipewire ]; then
    started=$(now)
    start_the_player "with PipeWire running"
    record_for native 2
    sounds_by native "$started" 2
    restarts
    stops_answering "${pipewire_pids[0]}"
    end_the_player
fi
echo "sound-server test passed ($server)"
