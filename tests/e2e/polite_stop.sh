#!/usr/bin/env bash
# The shipped player on an X server of its own, ended by a signal while something is open in
# it, opened with real key presses: SIGTERM with the pop-up menu up, SIGINT with the About box
# and SIGHUP with the Open dialog. Each time the player must end within a second with exit
# status 0. (The probe build's tests check the shutdown calls in every situation offscreen.)
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "polite-stop test: $*" >&2; exit 1; }

# shellcheck source=xsession.sh
source "$here/xsession.sh"
start_xserver
cp "$build/demo/marivenn.dat" "$work/"

# Waits up to ten seconds until the player shows at least $1 windows.
wait_windows() {
    for _ in $(seq 200); do
        [ "$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | wc -l)" -ge "$1" ] && return 0
        sleep 0.05
    done
    fail "$2 did not open"
}

# Sends signal $1 and checks that the player ends within a second with status 0.
stop_politely() {
    local sent status=0 took=0
    sent=$(date +%s%N)
    kill -"$1" "$player"
    while kill -0 "$player" 2>/dev/null && [ "$took" -lt 1000 ]; do
        sleep 0.01
        took=$((($(date +%s%N) - sent) / 1000000))
    done
    kill -0 "$player" 2>/dev/null && fail "SIG$1: the player still runs after ${took} ms"
    wait "$player" || status=$?
    [ "$status" -eq 0 ] || fail "SIG$1: exit status $status"
    echo "SIG$1 with $2 open: ended after ${took} ms, status 0"
}

start_player "$build/marivenn" "$work" "$work/sound.raw"
press "$window" shift+F10
wait_windows 2 "the pop-up menu"
stop_politely TERM "the pop-up menu"

start_player "$build/marivenn" "$work" "$work/sound.raw"
press "$window" alt+space
wait_windows 2 "the system menu"
xdotool key Up Return
timeout 10 xdotool search --sync --onlyvisible --name '^About Marivenn Music Player$' >/dev/null ||
    fail "the About box did not open"
stop_politely INT "the About box"

start_player "$build/marivenn" "$work" "$work/sound.raw"
press "$window" alt+o
timeout 10 xdotool search --sync --onlyvisible --name '^Open$' >/dev/null ||
    fail "the Open dialog did not open"
stop_politely HUP "the Open dialog"
echo "polite-stop test passed"
