#!/usr/bin/env bash
# Runs the programmer against the simulated microcontroller: the simulator
# serves a pseudo-terminal loaded with demo/sample.bin, the programmer's COM1
# is mapped to it, and closing the programmer stops the simulator. SIGHUP
# resets the simulated unit into its bootstrap; the script says how.
#   DEMO_SPEED  how much faster than a real unit the simulator runs (default 4;
#               1 is real time: about 2 minutes and a quarter for a Write)
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
programmer=$build/src/app/torven-programmer
simulator=$build/sim/mcusim
speed=${DEMO_SPEED:-4}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "make demo opens the programmer's window, and there is no display here" >&2
    echo "(DISPLAY is not set). Run it from a desktop session, or on a private" >&2
    echo "X server: xvfb-run make demo" >&2
    exit 1
fi

work=$(mktemp -d)
sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/out"
"$simulator" --image "$root/demo/sample.bin" --speed "$speed" --link "$work/mcu" >"$work/out" &
sim_pid=$!
read -r line <"$work/out"
cat "$work/out" >/dev/null &
echo "Simulated unit on $line (speed x$speed), already in its bootstrap; COM1 is"
echo "mapped to it. Press BOOT, then READ. Closing the programmer stops the unit."
# This terminal may be lent to the hex editor, so the reset is a signal sent
# from another one rather than a key read here.
echo "To reset the simulated unit into its bootstrap, as a power cycle would,"
echo "run this in another terminal: kill -HUP $sim_pid"

status=0
"$programmer" --com1 "$work/mcu" || status=$?
exit "$status"
