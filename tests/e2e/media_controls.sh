#!/usr/bin/env bash
# The real player on the demo soundtrack, driven through the desktop's media controls by a
# real client: a private session bus, the player on Qt's offscreen platform with SDL's dummy
# driver, and playerctl as the shell's player widget would use it. Quit must end the player.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

# Everything below runs on a private session bus that ends with this script.
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    MARIVENN_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
player=
quit() {
    dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.marivenn \
        /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit >/dev/null
}
# A failed check leaves the player running: Quit ends it as Exit would, before SIGTERM.
cleanup_first() {
    if [ -n "$player" ]; then
        quit 2>/dev/null || true
        sleep 0.5
    fi
}
fail() { echo "media-controls test: $*" >&2; exit 1; }

mapfile -t titles < <(/usr/bin/python3 "$here/soundtrack.py" extract "$build/demo/marivenn.dat" "$work" | cut -f2)
[ "${#titles[@]}" -ge 3 ] || fail "the demo has fewer than three tracks"
last=$((${#titles[@]} - 1))

mkdir "$work/run"
mkdir -m 700 "$work/runtime"
cp "$build/demo/marivenn.dat" "$work/run/"
(cd "$work/run" && XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    SDL_AUDIODRIVER=dummy exec "$build/marivenn") 2>"$work/stderr" &
player=$!
pids+=("$player")

ctl() { playerctl --player=marivenn "$@"; }
for _ in $(seq 100); do ctl status >/dev/null 2>&1 && break; sleep 0.1; done
playerctl --list-all | grep -qx marivenn || fail "the player is not listed: $(playerctl --list-all 2>&1)"

# expect WHAT EXPECTED: playerctl's answer to WHAT (status or title), waiting briefly for
# the change to arrive.
expect() {
    local got=
    for _ in $(seq 50); do
        if [ "$1" = status ]; then got=$(ctl status); else got=$(ctl metadata xesam:title); fi
        [ "$got" = "$2" ] && return 0
        sleep 0.1
    done
    fail "$1 is '$got', expected '$2' (after: $step)"
}

step=start
expect status Playing
expect title "${titles[0]}"
length=$(ctl metadata mpris:length)
[ "$length" -gt 0 ] || fail "the first track has no length"
# On SDL's output the position is what SDL took, and the volume a gain of the player's own.
sleep 0.5
awk -v p="$(ctl position)" 'BEGIN { exit !(p > 0.2 && p < 5) }' || fail "the position is $(ctl position)"
ctl volume 0.5
[ "$(ctl volume)" = 0.500000 ] || fail "the volume is $(ctl volume) after setting 0.5"

# step, then the status and the title playerctl must report afterwards.
while read -r step status track; do
    ctl "$step"
    expect status "$status"
    expect title "${titles[$track]}"
done <<TABLE
pause Paused 0
pause Paused 0
play-pause Playing 0
play Playing 0
stop Paused 0
next Playing 1
next Playing 2
previous Playing 1
previous Playing 0
previous Playing $last
next Playing 0
TABLE

step=Quit
quit
for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
kill -0 "$player" 2>/dev/null && fail "Quit did not end the player"
status=0
wait "$player" || status=$?
player=
[ "$status" -eq 0 ] || fail "the player ended with status $status"
[ ! -s "$work/stderr" ] || fail "the player wrote to stderr: $(cat "$work/stderr")"
echo "media-controls test passed"
