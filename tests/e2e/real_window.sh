#!/usr/bin/env bash
# Drives the real player with xdotool, as a user would, on one window system:
#   real_window.sh BUILD x11        a bare X server (the default)
#   real_window.sh BUILD openbox    an X server managed by openbox
#   real_window.sh BUILD wayland    weston, nested in a private X server that xdotool reaches
#
# On every window system the keyboard run: a right-click on a line other than the selected
# one opens the pop-up menu and leaves the selection alone, so Save proposes the selected
# track and saves it; the system menu's Move ended with Enter leaves nothing behind; then the
# About box, Save As and Open each open and close with Esc, and the keyboard must be back in
# the player after each: the last Esc ends it.
#
# On the bare X server also the sound run: the player starts on the demo soundtrack with
# SDL's disk driver capturing the sound, the second line is double-clicked, playback is
# paused and resumed, the track is saved through the real Save As dialog, and Exit ends the
# program. Then the saved file must hold the track's module byte for byte, and the captured
# sound must hold the first track, then the second from its start, a silence while paused,
# and the second track going on where it paused.
set -euo pipefail
build=$(realpath "$1")
mode=${2:-x11}
here=$(dirname "$(realpath "$0")")
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "real-window test: $*" >&2; exit 1; }

# shellcheck source=xsession.sh
source "$here/xsession.sh"
# The file dialogs keep their history in the home folder: a scratch one here.
export HOME="$work/home"
mkdir -p "$HOME"
start_xserver
case "$mode" in
    x11) ;;
    openbox) start_openbox ;;
    wayland) start_weston ;;
    *) fail "unknown window system $mode" ;;
esac

mkdir -p "$work/modules"
mapfile -t tracks < <(/usr/bin/python3 "$here/soundtrack.py" extract "$build/demo/marivenn.dat" "$work/modules")
IFS=$'\t' read -r name1 title1 <<<"${tracks[0]}"
IFS=$'\t' read -r name2 title2 <<<"${tracks[1]}"

# Starts the player in FOLDER on the window system under test, without sound, and waits for
# its window on the screen; sets $player.
launch_player() {
    local folder=$1
    shot "$work/desktop.png"
    if [ "$mode" = wayland ]; then
        (cd "$folder" && SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=wayland exec env -u DISPLAY "$build/marivenn") &
    else
        (cd "$folder" && SDL_AUDIODRIVER=dummy exec "$build/marivenn") &
    fi
    player=$!
    pids+=("$player")
    wait_screen_change "$work/desktop.png" || fail "the player window did not appear"
}

# Keys go wherever the window system has put the keyboard: nothing here gives it back.
# Weston hands the keyboard back only once a closed window has faded out (about a second,
# and it offers no way to ask for it sooner); keys typed meanwhile reach no window.
settle=0.7
[ "$mode" = wayland ] && settle=1.5
keyboard_run() {
    local folder="$work/keys"
    mkdir -p "$folder"
    cp "$build/demo/marivenn.dat" "$folder/"
    launch_player "$folder"
    shot "$work/k-start.png"
    xdotool key Down
    sleep 0.5
    shot "$work/k-down.png"
    # Moving the selection from the first line to the second repaints exactly those two.
    local top height left width
    read -r top height left width < <(/usr/bin/python3 "$here/changed_area.py" "$work/k-start.png" "$work/k-down.png") \
        || fail "$mode: the selection did not move in the track list"
    xdotool mousemove $((left + width / 2)) $((top + height / 4))
    sleep 0.3
    xdotool click 3
    sleep 0.5
    shot "$work/k-menu.png"
    differs "$work/k-down.png" "$work/k-menu.png" || fail "$mode: the right-click opened no menu"
    xdotool key Escape
    sleep 0.5
    shot "$work/k-before.png"
    xdotool key alt+s
    wait_screen_change "$work/k-before.png" || fail "$mode: Save As did not open"
    xdotool key Return   # saves under the proposed name in the working folder
    for _ in $(seq 100); do [ -f "$folder/$name2" ] && break; sleep 0.05; done
    [ -f "$folder/$name2" ] || fail "$mode: Save did not propose $name2, the selected track"
    cmp "$folder/$name2" "$work/modules/$name2" || fail "$mode: the saved file is not $name2"
    sleep "$settle"

    # The system menu's Move. On Wayland a window cannot be moved by keys, so Move is greyed:
    # its key leaves the menu as it was (and no Enter can then reach the window, where it
    # would press Save). Elsewhere Enter ends the move where it began.
    shot "$work/k-before.png"
    xdotool key alt+space
    sleep 0.5
    if [ "$mode" = wayland ]; then
        shot "$work/k-menu.png"
        xdotool key m
        sleep 0.5
        shot "$work/k-moved.png"
        differs "$work/k-menu.png" "$work/k-moved.png" && fail "$mode: Move could be chosen"
        xdotool key Escape
        sleep "$settle"
    else
        xdotool key --delay 300 m Return
        sleep "$settle"
        shot "$work/k-moved.png"
        differs "$work/k-before.png" "$work/k-moved.png" && fail "$mode: Move left something behind"
    fi

    local what keys tries
    for what in "About box:alt+space a" "Save As:alt+s" "Open:alt+o"; do
        keys=${what#*:}
        what=${what%%:*}
        shot "$work/k-before.png"
        # shellcheck disable=SC2086
        xdotool key --delay 300 $keys
        # Keys typed while the compositor has not yet handed the keyboard back reach no
        # window and change nothing on the screen; on a busy machine that takes longer, so
        # such keys are typed again, twice at most, after the settling time.
        tries=1
        until wait_screen_change "$work/k-before.png"; do
            [ "$tries" -lt 3 ] || fail "$mode: the $what did not open"
            tries=$((tries + 1))
            sleep "$settle"
            # shellcheck disable=SC2086
            xdotool key --delay 300 $keys
        done
        xdotool key Escape
        sleep "$settle"
    done
    xdotool key Escape
    for _ in $(seq 200); do kill -0 "$player" 2>/dev/null || return 0; sleep 0.05; done
    fail "$mode: the keyboard did not come back to the player (its last Esc was lost)"
}

keyboard_run
if [ "$mode" != x11 ]; then
    echo "real-window test passed ($mode)"
    exit 0
fi

# The reference: the second demo track from its start, in an archive that lists it first.
mkdir -p "$work/ref" "$work/run"
"$build/marivenn-pack" -o "$work/ref/marivenn.dat" \
    "$work/modules/$name2" "$title2" "$work/modules/$name1" "$title1" >/dev/null
start_player "$build/marivenn" "$work/ref" "$work/ref.raw"
sleep 6
press "$window" Escape
wait_exit "$player"

# The run itself.
cp "$build/demo/marivenn.dat" "$work/run/"
start_player "$build/marivenn" "$work/run" "$work/run.raw"
sleep 2
# Line 0 is selected and the list has the focus when the window opens. Moving the selection
# down one line repaints exactly the first two lines, which gives their place and height.
import -window "$window" "$work/before.png"
press "$window" Down
sleep 0.5
import -window "$window" "$work/after.png"
read -r top height left width < <(/usr/bin/python3 "$here/changed_area.py" "$work/before.png" "$work/after.png") \
    || fail "the selection did not move in the track list"
xdotool mousemove --window "$window" $((left + width / 2)) $((top + height * 3 / 4)) \
    click --repeat 2 --delay 60 1
sleep 2
# Tab order: list, Open, Pause, Save, Exit. The double-click left the focus on the list.
press "$window" Tab Tab space   # Pause
sleep 1.5
press "$window" space           # Resume
sleep 2
press "$window" Tab space       # Save
dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Save' | head -1)
[ -n "$dialog" ] || fail "the Save As dialog did not appear"
press "$dialog" ctrl+a
xdotool type --delay 5 "$work/saved.mod"
xdotool key Return
for _ in $(seq 100); do [ -f "$work/saved.mod" ] && break; sleep 0.05; done
press "$window" Tab space       # Exit
wait_exit "$player"

cmp "$work/saved.mod" "$work/modules/$name2" || fail "the saved file is not $name2"
/usr/bin/python3 "$here/soundtrack.py" check "$work/run.raw" "$work/ref.raw"
echo "real-window test passed ($mode)"
