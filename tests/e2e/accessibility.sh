#!/usr/bin/env bash
# The real player as a screen reader meets it: on its own D-Bus session, accessibility bus
# (at-spi2-core) and X server, playing the demo soundtrack through SDL's dummy driver, checked
# with pyatspi by tests/e2e/accessibility.py. Everything started here is stopped here.
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
# A private session bus, which ends with this script.
if [ -z "${MARIVENN_PRIVATE_BUS:-}" ]; then
    exec env MARIVENN_PRIVATE_BUS=1 dbus-run-session -- bash "$0" "$@"
fi
# shellcheck source=cleanup.sh
source "$here/cleanup.sh"
fail() { echo "accessibility test: $*" >&2; exit 1; }

mkdir -p "$work/home" "$work/runtime" "$work/run"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"

# shellcheck source=xsession.sh
source "$here/xsession.sh"
start_xserver

# The accessibility bus, as a desktop with a screen reader running has it.
/usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 --screen-reader=1 &
pids+=($!)

cp "$build/demo/marivenn.dat" "$work/run/"
(cd "$work/run" && SDL_AUDIODRIVER=dummy exec "$build/marivenn") &
player=$!
pids+=("$player")

/usr/bin/python3 "$here/accessibility.py" "$player" || fail "pyatspi checks failed"
wait_exit "$player"
