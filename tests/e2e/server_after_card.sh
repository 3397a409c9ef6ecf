#!/usr/bin/env bash
# The player that found no sound server at its start and plays on a sound card directly
# (SDL's ALSA output), when a server starts later: within 2 s of the server's start the song
# must sound at the server, from where it was on the card, and the card must be closed. A
# paused player stays paused and silent across the change, and its resume sounds at the
# server without opening the card again.
#
# The card is ALSA's default device as a private ~/.asoundrc makes it: the file plugin
# writing into paced_card.py, which takes the sound at a card's pace, keeps it and logs the
# device's opening and closing. The server is a private PulseAudio server with a null sink
# whose monitor parec records from before the player can reach the server; what the card
# played and what the server then played are compared with an offline render of the song
# (continuation.py). The position is read over MPRIS with playerctl on a private session bus;
# the player runs on a private X server.
#
#   server_after_card.sh BUILD [pulseaudio|pipewire]
# On PipeWire (with WirePlumber and its PulseAudio service) the recorder cannot connect before
# the player, and PipeWire converts what it mixes: there the song must sound at the server
# within 2 s and never while the card still plays; the capture and the position are not
# compared with the render.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
server=${2:-pulseaudio}
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { keep=1; echo "server-after-card test ($server${case:+, $case}): $*" >&2; exit 1; }

# shellcheck source=pulse.sh
source "$here/pulse.sh"
# shellcheck source=xsession.sh
source "$here/xsession.sh"
unset SDL_AUDIODRIVER
setup_pulse
start_xserver
mkdir -p "$work/run" "$work/modules"
cp "$build/demo/marivenn.dat" "$work/run/"
mapfile -t tracks < <(/usr/bin/python3 "$here/soundtrack.py" extract \
    "$build/demo/marivenn.dat" "$work/modules")
first_module=$work/modules/${tracks[0]%%$'\t'*}

now() { date +%s.%N; }
ctl() { playerctl --player=marivenn "$@"; }
# The seconds from moment $2 to moment $1.
since() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a - b }'; }
# True when number $1 lies within $3 of $2.
near() { awk -v a="$1" -v b="$2" -v m="$3" 'BEGIN { exit !(a - b < m && b - a < m) }'; }
# True when number $1 lies from $2 to $3.
between() { awk -v x="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(x >= lo && x <= hi) }'; }

# Makes ALSA's default device, for programs started from now on, a card that plays into
# $card (and logs into $card.log).
give_card() {
    card="$work/$1-card.raw"
    cat >"$HOME/.asoundrc" <<ASOUNDRC
pcm.!default {
    type file
    slave.pcm "null"
    format "raw"
    file "|/usr/bin/python3 $here/paced_card.py $card"
}
ASOUNDRC
}
card_state() { tail -1 "$card.log" 2>/dev/null | cut -d' ' -f1; }
card_size() { stat -c %s "$card" 2>/dev/null || echo 0; }
opened_count() { grep -c '^opened' "$card.log" 2>/dev/null || true; }
# Waits up to 10 s for the card to be open and to have played more than a second.
card_plays() {
    for _ in $(seq 100); do
        [ "$(card_state)" = opened ] && [ "$(card_size)" -gt $((44100 * 4)) ] && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 3 s for the card to be closed.
card_closed() {
    for _ in $(seq 30); do [ "$(card_state)" = closed ] && return 0; sleep 0.1; done
    return 1
}
# Checks that the card, closed, stays so and takes nothing more for a second.
card_stays_closed() {
    local size
    size=$(card_size)
    sleep 1
    [ "$(card_state)" = closed ] || fail "the card was opened again"
    [ "$(card_size)" = "$size" ] || fail "the card took sound after it was closed"
}
# Starts the server as start_pulse_in_time does and records its sink into $1 from before the
# player can reach it: the recorder connects first, through a socket of its own. Sets $up to
# the moment the player's socket opens.
start_pulse_recorded() {
    launch_pulse_unreachable
    local recording="unix:$work/recorder.socket"
    pacmd load-module module-native-protocol-unix socket="$work/recorder.socket" >/dev/null 2>&1 ||
        fail "PulseAudio did not start"
    PULSE_SERVER=$recording record_sink "$1"
    for _ in $(seq 100); do
        [ -n "$(pactl -s "$recording" list short source-outputs 2>/dev/null)" ] && break
        sleep 0.05
    done
    up=$(now)
    launched=$up
    pacmd load-module module-native-protocol-unix >/dev/null 2>&1 || fail "PulseAudio did not start"
    wait_for_pulse
}
# Starts the server and records its sink into $1 as soon as it can; sets $launched to the
# moment it was started and $up to the moment it was ready.
case "$server" in
    pulseaudio)
        start_server_recorded() { start_pulse_recorded "$1"; }
        kill_server() { kill_pulse; rm -f "$work/recorder.socket"; }
        ;;
    pipewire)
        start_server_recorded() {
            launched=$(now)
            start_pipewire
            up=$(now)
            record_sink "$1"
        }
        kill_server() { kill_pipewire; }
        ;;
    *) fail "unknown sound server $server" ;;
esac
# The position over MPRIS and the moment it was read, as "seconds moment".
position_now() {
    local at p
    at=$(now)
    p=$(ctl position) || fail "no position over MPRIS"
    echo "$p $at"
}

# The times the player's threads went to sleep and woke again in $1 seconds.
wakeups() {
    local before
    before=$(sleeps)
    sleep "$1"
    echo $(($(sleeps) - before))
}
sleeps() {
    cat /proc/"$player"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'
}

# Checks that the server went on with the song sample for sample where the card stopped,
# within 2 s, and that the position over MPRIS is where the song is heard; sets $went_on to
# the seconds from the server's start to that moment.
went_on_where_it_was() {
    local song_at heard_at p1 t1 expected
    read -r song_at heard_at < <(/usr/bin/python3 "$here/continuation.py" "$first_module" \
        "$card" "$work/playing-server.raw") ||
        fail "the server did not go on with the song where the card stopped"
    went_on=$(since "$(awk -v b="$began" -v h="$heard_at" 'BEGIN { printf "%.6f", b + h }')" "$up")
    echo "playing: the song went on from $song_at s at the server $went_on s after its start"
    between "$went_on" 0 2 || fail "the song went on $went_on s after the server started"
    read -r p1 t1 < <(position_now)
    expected=$(awk -v s="$song_at" -v t="$t1" -v b="$began" -v h="$heard_at" \
        'BEGIN { printf "%.3f", s + t - (b + h) }')
    echo "playing: the position is $p1 s where $expected s is heard"
    near "$p1" "$expected" 0.15 || fail "the position is $p1 s where $expected s is heard"
}

start_case() {
    case=$1
    give_card "$case"
    start_player "$build/marivenn" "$work/run" -
    for _ in $(seq 100); do ctl status >/dev/null 2>&1 && break; sleep 0.1; done
    [ "$(ctl status 2>&1)" = Playing ] || fail "the player is not listed as playing over MPRIS"
    card_plays || fail "the player did not play on the card without a sound server"
}
end_case() {
    press "$window" Escape
    wait_exit "$player"
    wait "$player" || fail "the player ended with status $?"
    kill_server
    echo "$case: passed"
    case=
}

# Playing: the song goes on at the server from where the card stopped, and the position
# over MPRIS is where it is heard.
start_case playing
start_server_recorded "$work/playing-server.raw"
sleep 3
stop_recording "$work/playing-server.raw"
card_closed || fail "the card is still open 3 s after the server started"
closed=$(since "$(awk '$1 == "closed" { t = $2 } END { print t }' "$card.log")" "$up")
echo "playing: the card was closed $closed s after the server was ready"
between "$closed" "$(since "$launched" "$up")" 2 ||
    fail "the card was closed $closed s after the server was ready"
if [ "$server" = pulseaudio ]; then
    went_on_where_it_was
else
    went_on=$(/usr/bin/python3 "$here/sound_onset.py" "$work/playing-server.raw" \
        "$(since "$began" "$up")" 2 | cut -d' ' -f2) ||
        fail "no sound at the server within 2 s of its start"
    echo "playing: the song went on at the server $went_on s after it was ready"
fi
# The card plays what it holds while it closes; the server must not play the song meanwhile.
overlap=$(since "$closed" "$went_on")
between "$overlap" -10 0.1 || fail "the card and the server played at once for $overlap s"
card_stays_closed
end_case

# Paused: the player changes over silently, stays paused and sounds at the server on resume.
start_case paused
ctl pause
# Paused, the player closes the card by itself.
card_closed || fail "the paused player kept the card open"
opened=$(opened_count)
read -r p0 _ < <(position_now)
start_server_recorded "$work/paused-server.raw"
sleep 3
stop_recording "$work/paused-server.raw"
/usr/bin/python3 "$here/sound_onset.py" "$work/paused-server.raw" silent ||
    fail "the paused player sounded when the server started"
[ "$(ctl status)" = Paused ] || fail "the player is not paused any more"
# Nothing of the player wakes while it is paused: no stream pulls silence, no thread polls.
woken=$(wakeups 2)
echo "paused: $woken wake-ups of the player's threads in 2 s"
[ "$woken" -le 10 ] || fail "the paused player woke $woken times in 2 s"
read -r p1 _ < <(position_now)
near "$p1" "$p0" 0.05 || fail "the paused position moved from $p0 to $p1"
record_sink "$work/resumed.raw"
sleep 1
resumed_at=$(now)
ctl play
sleep 2
stop_recording "$work/resumed.raw"
onset=$(/usr/bin/python3 "$here/sound_onset.py" "$work/resumed.raw" \
    "$(since "$began" "$resumed_at")" 1) ||
    fail "the resume did not sound at the server within 1 s: $onset"
echo "paused: resumed, $onset"
[ "$(opened_count)" = "$opened" ] || fail "the resume opened the card again"
card_stays_closed
end_case
echo "server-after-card test passed"
