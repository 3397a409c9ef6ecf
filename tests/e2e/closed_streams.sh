#!/usr/bin/env bash
# The shipped player started as some launchers and service managers start programs: with
# standard input, output or error closed, in every combination, with and without
# XDG_RUNTIME_DIR. Each time it must show its window, play, and end on Esc with status 0.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "closed-streams test: $*" >&2; exit 1; }

# shellcheck source=xsession.sh
source "$here/xsession.sh"
start_xserver
cp "$build/demo/marivenn.dat" "$work/"

# True once the raw capture $1 holds a sample that is not silence.
sounds() {
    [ "$(tr -d '\000' <"$1" 2>/dev/null | head -c 1 | wc -c)" -eq 1 ]
}

for runtime in set unset; do
    for closed in "" 0 1 2 "0 1" "0 2" "1 2" "0 1 2"; do
        what="closed: ${closed:-none}, XDG_RUNTIME_DIR $runtime"
        closes=""
        for fd in $closed; do closes+=" $fd<&-"; done
        unset_runtime=""
        [ "$runtime" = unset ] && unset_runtime="-u XDG_RUNTIME_DIR"
        raw="$work/sound.raw"
        rm -f "$raw"
        (cd "$work" && eval "exec env $unset_runtime SDL_AUDIODRIVER=disk \
            SDL_DISKAUDIOFILE=\"\$raw\" \"\$build/marivenn\" $closes") &
        player=$!
        pids+=("$player")
        window=""
        for _ in $(seq 400); do
            kill -0 "$player" 2>/dev/null || fail "$what: the player ended before its window showed"
            window=$(xdotool search --onlyvisible --name '^Marivenn Music Player$' 2>/dev/null |
                head -1) || true
            [ -n "$window" ] && break
            sleep 0.05
        done
        [ -n "$window" ] || fail "$what: the player window did not appear"
        for _ in $(seq 100); do sounds "$raw" && break; sleep 0.05; done
        sounds "$raw" || fail "$what: nothing was heard"
        kill -0 "$player" 2>/dev/null || fail "$what: the player ended by itself"
        press "$window" Escape
        wait_exit "$player"
        status=0
        wait "$player" || status=$?
        [ "$status" -eq 0 ] || fail "$what: exit status $status"
        echo "$what: window, sound, Esc, status 0"
    done
done
echo "closed-streams test passed"
