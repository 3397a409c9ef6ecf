# shellcheck shell=bash
# The clean-up every script that starts processes shares. Source it first thing after
# `set -euo pipefail`; it makes
#   $work            a private scratch folder (mktemp -d),
#   pids=()          the processes to stop on exit: append each one started, pids+=($!)
#                    (pulse.sh and xsession.sh append what they start),
#   last_resort=()   those of them, never the player, that may be killed if they outlive
#                    SIGTERM (a helper that can miss the signal while it waits on another),
# and on exit, whatever the exit status:
#   1. calls cleanup_first if the script defines it (to ask the player to quit, say);
#   2. stops the processes, last started first (the player before the server it plays to,
#      the X server after its clients): SIGTERM, then up to ten seconds for it to end;
#   3. removes $work, unless $keep is set (set keep=1 to keep it, on a failure for example)
#      or KEEP_WORK is in the environment;
#   4. calls cleanup_last if the script defines it (to undo a change to the system, say).
# Nothing here fails, so the script's exit status is its own.

work=$(mktemp -d)
pids=()
last_resort=()

# Sends SIGTERM to process $1 and waits for it, at most ten seconds.
stop_started() {
    local pid=$1 name _
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        name=$(ps -o comm= -p "$pid" 2>/dev/null || true)
        if [[ " ${last_resort[*]} " == *" $pid "* ]]; then
            echo "$name ($pid) did not end on SIGTERM; killing it" >&2
            kill -KILL "$pid" 2>/dev/null || true
        else
            echo "$name ($pid) still runs ten seconds after SIGTERM" >&2
            return 0
        fi
    fi
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    local i
    if declare -F cleanup_first >/dev/null; then cleanup_first || true; fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        stop_started "${pids[i]}"
    done
    if [ -n "${keep:-}${KEEP_WORK:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
    if declare -F cleanup_last >/dev/null; then cleanup_last || true; fi
}
trap cleanup EXIT
