# Shared by the scripts that drive the real player on an X server of their own. Source it
# after setting $work (a scratch folder) and an array pids=() of the processes stopped on
# exit, as cleanup.sh makes them, and a function fail MESSAGE.

# Starts a private Xvfb on a free display number and points DISPLAY at it; programs get a
# runtime folder of their own (kept if the caller already made one, as pulse.sh does, so they
# still reach its sound server). -noreset: an X server resets when its last client leaves,
# and a client connecting during the reset is refused, which a helper that connects and
# leaves just before the player starts would otherwise cause now and then.
start_xserver() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    unset QT_QPA_PLATFORM
    if [[ "${XDG_RUNTIME_DIR:-}" != "$work"/* ]]; then
        export XDG_RUNTIME_DIR="$work/runtime"
        mkdir -p "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
    fi
}

# Runs PROGRAM in FOLDER with SDL's disk driver capturing into RAW (or, when RAW is "-", with
# the system's sound output) and waits for its window; sets $player and $window.
start_player() {
    local program=$1 folder=$2 raw=$3
    if [ "$raw" = - ]; then
        (cd "$folder" && exec "$program") &
    else
        (cd "$folder" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw" exec "$program") &
    fi
    player=$!
    pids+=("$player")
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Marivenn Music Player$' | head -1)
    [ -n "$window" ] || fail "the player window did not appear"
}

# Keys go to window $1 as real key presses (XTEST): Qt ignores keys sent as X events.
press() {
    local target=$1
    shift
    xdotool windowfocus "$target"
    sleep 0.2
    xdotool key --delay 100 "$@"
}

# Waits up to ten seconds for process $1 to end.
wait_exit() {
    for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
    fail "the player did not end"
}

# Starts openbox on the X server as the window manager, with a private HOME so that no
# user's configuration is read, and waits until it manages the screen.
start_openbox() {
    mkdir -p "$work/home"
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" openbox --sm-disable \
        >"$work/openbox.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail "openbox did not start"
}

# Starts weston nested in the X server (its X11 backend, software rendering, covering the
# screen), so that xdotool's keys and clicks reach it; its socket lies in the private runtime
# folder that start_xserver made, and WAYLAND_DISPLAY names it. No panel (its clock would
# change the screen) and no screen lock; its window animations stay, as a user has them:
# while a closed window fades out, weston gives the keyboard to no window.
start_weston() {
    export WAYLAND_DISPLAY="wayland-$(basename "$work")"
    cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff404040
[input-method]
path=
INI
    weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 \
        --config="$work/weston.ini" --socket="$WAYLAND_DISPLAY" >"$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.05; done
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "weston did not start: $(cat "$work/weston.log")"
    # Its output window maps and paints the background; the pointer enters it once, as the
    # first motion after that only tells weston where the pointer is.
    sleep 0.5
    xdotool mousemove 1 1
    sleep 0.5
}

# A picture of the whole screen: the X server's root, which under weston shows its output.
shot() {
    import -window root "$1"
}

# True when the two screen pictures differ in any pixel.
differs() {
    local count
    count=$(compare -metric AE "$1" "$2" null: 2>&1) || true
    [ "${count%% *}" != "0" ]
}

# Waits up to ten seconds for the screen to differ from picture $1, then lets it settle.
wait_screen_change() {
    for _ in $(seq 40); do
        shot "$work/now.png"
        if differs "$1" "$work/now.png"; then sleep 0.5; return 0; fi
        sleep 0.2
    done
    return 1
}
