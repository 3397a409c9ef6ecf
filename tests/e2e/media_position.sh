#!/usr/bin/env bash
# Where the music is, as the desktop's media controls see it, against real parts: a private
# session bus, a private PulseAudio server with a null sink whose monitor parec records, and
# the real player on the demo soundtrack on a private X server, driven by playerctl and
# watched with dbus-monitor, pactl and, for its status line, over the accessibility bus. Checked: the stream's properties at the server; the position follows the wall
# clock while playing and stands while paused; a seek sounds like an offline render from the
# new place and is announced as Seeked; the volume set over MPRIS is the stream's at the
# server, one set there is seen over MPRIS, and it survives a track change and a restart of
# the server; in the "Playlist" loop mode the end of a track starts the next one.
#
#   media_position.sh BUILD [pulseaudio|pipewire]
# PipeWire runs with WirePlumber and its PulseAudio service.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
server=${2:-pulseaudio}
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
player=
fail() { echo "media-position test ($server): $*" >&2; exit 1; }

# shellcheck source=pulse.sh
source "$here/pulse.sh"
unset SDL_AUDIODRIVER
setup_pulse
case "$server" in
    pulseaudio)
        start_server() { start_pulse_in_time; }
        kill_server() { kill_pulse; }
        match=()
        drift=0.1
        ;;
    pipewire)
        start_server() { start_pipewire; }
        kill_server() { kill_pipewire; }
        # PipeWire converts what it mixes: the capture is the render, not sample for sample.
        match=(similar)
        # Its short period drops out now and then on a busy machine, and the position, as
        # heard, stands meanwhile.
        drift=0.3
        ;;
    *) fail "unknown sound server $server" ;;
esac
start_server
# shellcheck source=xsession.sh
source "$here/xsession.sh"
start_xserver
# The window's status line is read as a screen reader reads it.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 2>/dev/null &
pids+=($!)

mkdir -p "$work/modules" "$work/run"
mapfile -t tracks < <(/usr/bin/python3 "$here/soundtrack.py" extract "$build/demo/marivenn.dat" "$work/modules")
[ "${#tracks[@]}" -ge 2 ] || fail "the demo has fewer than two tracks"
IFS=$'\t' read -r name0 title0 <<<"${tracks[0]}"
IFS=$'\t' read -r _ title1 <<<"${tracks[1]}"
cp "$build/demo/marivenn.dat" "$work/run/"

dbus-monitor --session "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked'" \
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'" \
    >"$work/signals.log" 2>/dev/null &
pids+=($!)
(cd "$work/run" && exec "$build/marivenn") 2>"$work/stderr" &
player=$!
pids+=("$player")

ctl() { playerctl --player=marivenn "$@"; }
now() { date +%s.%N; }
for _ in $(seq 100); do ctl status >/dev/null 2>&1 && break; sleep 0.1; done
[ "$(ctl status 2>&1)" = Playing ] || fail "the player is not listed as playing"

# What the server shows of the player's stream: its property $1, or "index", or "volume" (the
# loudest channel's, as a percentage).
stream_property() {
    pactl -f json list sink-inputs | /usr/bin/python3 -c '
import json, sys
for stream in json.load(sys.stdin):
    if stream["properties"].get("application.process.id") == sys.argv[2]:
        if sys.argv[1] == "index":
            print(stream["index"])
        elif sys.argv[1] == "volume":
            print(max(v["value_percent"] for v in stream["volume"].values()))
        else:
            print(stream["properties"].get(sys.argv[1], ""))
' "$1" "$player"
}
# Waits up to 3 s for command $1 (a function) to print $2.
expect() {
    local got=
    for _ in $(seq 60); do
        got=$("$1" 2>/dev/null || true)
        [ "$got" = "$2" ] && return 0
        sleep 0.05
    done
    fail "$step: $1 gave '$got', expected '$2'"
}

# The text of the window's status line.
status_line() {
    /usr/bin/python3 -c '
import sys, pyatspi
def below(root):
    for child in root:
        if child is not None:
            yield child
            yield from below(child)
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == int(sys.argv[1]):
        print(*[a.name for a in below(app) if a.getRoleName() == "status bar"])
' "$player"
}

step="stream properties"
media_name() { stream_property media.name; }
expect media_name "$title0"
[ "$(stream_property media.role)" = music ] || fail "$step: media.role is not music"
[ "$(stream_property application.icon_name)" = marivenn ] || fail "$step: no icon name"
[ "$(stream_property application.id)" = marivenn ] || fail "$step: application.id is not marivenn"
ctl next
expect media_name "$title1"
ctl previous
expect media_name "$title0"

step="position while playing"
# Tried once more when off: a run of dropouts holds the song, and its position, back.
for attempt in 1 2; do
    sleep 0.5
    t0=$(now) p0=$(ctl position)
    sleep 3
    t1=$(now) p1=$(ctl position)
    awk -v a="$p0" -v b="$p1" -v s="$t0" -v e="$t1" -v m="$drift" 'BEGIN { d = (b - a) - (e - s); exit !(d < m && d > -m) }' &&
        break
    moved="the position moved from $p0 to $p1 in $(awk -v s="$t0" -v e="$t1" 'BEGIN { print e - s }') s"
    [ "$attempt" = 2 ] && fail "$step: $moved"
    echo "$step: $moved; trying once more"
done

step="position while paused"
ctl pause
sleep 0.3
p0=$(ctl position)
sleep 1
p1=$(ctl position)
[ "$p0" = "$p1" ] || fail "$step: the position moved from $p0 to $p1"
ctl play
sleep 1
p2=$(ctl position)
awk -v a="$p1" -v b="$p2" 'BEGIN { d = b - a - 1; exit !(d < 0.15 && d > -0.15) }' ||
    fail "$step: resumed at $p1, a second later at $p2"

step="seek"
seconds=20
# The render makes the same move, to the same row.
/usr/bin/python3 "$here/seek_check.py" render "$work/modules/$name0" "$seconds" 1 "$work/ref.raw"
# Tried again if the sink's recording differs, up to three times: on PipeWire a dropout right
# after the place is enough (this machine stalls every thread for 20-60 ms now and then,
# longer than PipeWire's cycle).
for attempt in 1 2 3; do
    record_sink "$work/seek.raw"
    sleep 1
    called=$(now)
    ctl position "$seconds"
    sleep 1.5
    stop_recording "$work/seek.raw"
    for _ in $(seq 20); do grep -q "member=Seeked" "$work/signals.log" && break; sleep 0.05; done
    seeked=$(grep -A1 "member=Seeked" "$work/signals.log" | awk '/int64/ { print $2 }' | tail -1)
    [ -n "$seeked" ] || fail "$step: no Seeked signal"
    # The engine moves to whole rows of the module: the place it went to is at or after 20 s.
    awk -v s="$seeked" 'BEGIN { exit !(s >= 20000000 && s < 20500000) }' || fail "$step: Seeked($seeked)"
    after=$(awk -v c="$called" -v b="$began" 'BEGIN { printf "%.3f", c - b }')
    at=$(/usr/bin/python3 "$here/seek_check.py" find "$work/seek.raw" "$work/ref.raw" "$after" "${match[@]}") &&
        break
    [ "$attempt" = 3 ] && fail "$step: the sink did not play the module from $seconds s"
    echo "$step: the sink did not play the module from $seconds s; trying again"
done
heard=$(awk -v a="$at" -v c="$called" -v b="$began" 'BEGIN { printf "%.3f", b + a - c }')
echo "seek to $seconds s heard $heard s after playerctl was called"
# playerctl's start-up and the recording's offset count in this; the bench measures the seek.
awk -v h="$heard" 'BEGIN { exit !(h < 0.5) }' || fail "$step: heard only $heard s after the call"

step="volume"
sink_volume() { stream_property volume; }
ctl volume 0.5
expect sink_volume 50%
# 30 % at the server is 0.3 to within the server's volume steps.
volume() { ctl volume | awk '{ print ($1 > 0.299 && $1 < 0.301) ? "0.3" : $1 }'; }
index=$(stream_property index)
pactl set-sink-input-volume "$index" 30%
expect volume 0.3
announced() { grep -A1 '"Volume"' "$work/signals.log" | awk '/double/ { v = $3 } END { print (v > 0.299 && v < 0.301) ? "0.3" : v }'; }
expect announced 0.3
ctl next
expect media_name "$title1"
[ "$(sink_volume)" = 30% ] || fail "$step: a track change lost the volume ($(sink_volume))"
kill_server
start_server
for _ in $(seq 60); do [ -n "$(sink_volume)" ] && break; sleep 0.1; done
[ "$(sink_volume)" = 30% ] || fail "$step: a restarted server got the volume '$(sink_volume)'"

step="the track starts again"
# In the "Track" loop mode the track repeats: its start again is announced as Seeked to a
# place near 0, after the Seeked of the move to near its end.
[ "$(ctl loop)" = Track ] || fail "$step: the loop status is $(ctl loop)"
length=$(ctl metadata mpris:length)
before=$(grep -c "member=Seeked" "$work/signals.log")
ctl position "$(awk -v l="$length" 'BEGIN { printf "%.3f", l / 1e6 - 1 }')"
again=
for _ in $(seq 40); do
    # The first Seeked near the start after the move to the end (a run of dropouts, holding
    # the song back, may be announced as a Seeked of its own before it).
    again=$(grep -A1 "member=Seeked" "$work/signals.log" | awk '/int64/ { print $2 }' | tail -n +$((before + 2)) |
        awk '$1 < 500000 { print; exit }')
    [ -n "$again" ] && break
    sleep 0.1
done
[ -n "$again" ] || fail "$step: no Seeked to a place near the start when the track started again"
p=$(ctl position)
awk -v p="$p" 'BEGIN { exit !(p < 2) }' || fail "$step: the position is $p after the track started again"

step="Playlist"
ctl loop Playlist
[ "$(ctl loop)" = Playlist ] || fail "$step: the loop status is $(ctl loop)"
length=$(ctl metadata mpris:length)
ctl position "$(awk -v l="$length" 'BEGIN { printf "%.3f", l / 1e6 - 1 }')"
title() { ctl metadata xesam:title; }
for _ in $(seq 40); do [ "$(title)" = "${tracks[2]#*$'\t'}" ] && break; sleep 0.1; done
[ "$(title)" = "${tracks[2]#*$'\t'}" ] || fail "$step: the track after the end is '$(title)'"
expect status_line "Playing Track: ${tracks[2]#*$'\t'}"
[ "$(ctl status)" = Playing ] || fail "$step: not playing after the end"

step=Quit
dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.marivenn /org/mpris/MediaPlayer2 \
    org.mpris.MediaPlayer2.Quit >/dev/null
status=0
wait "$player" || status=$?
[ "$status" -eq 0 ] || fail "the player ended with status $status"
[ ! -s "$work/stderr" ] || fail "the player wrote to stderr: $(cat "$work/stderr")"
echo "media-position test passed ($server)"
