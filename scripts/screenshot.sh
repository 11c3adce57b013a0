#!/usr/bin/env bash
# Takes docs/window.png: the real programmer in a real window on a private X
# server, after BOOT and READ against the simulated unit with the demo image.
set -euo pipefail

build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${INSIDE_XVFB:-}" ]; then
    export INSIDE_XVFB=1
    # A random first display number keeps parallel test runs from racing
    # for the same one.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24 -dpi 96 -noreset" "$0" "$@"
fi

work=$(mktemp -d)
export TMPDIR=$work
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

"$root/$build/sim/mcusim" --image "$root/demo/sample.bin" --speed 50 --link "$work/mcu" >/dev/null &
sleep 0.5
"$root/$build/src/app/torven-programmer" --com1 "$work/mcu" &
sleep 2
window=$(xdotool search --name '^TORVEN Programmer$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"

press() { # a button by its position in the client area, then the box's OK
    xdotool mousemove $((X + $1)) $((Y + 19 + 20)) click 1
    sleep "$2"
    xdotool key Return
    sleep 0.5
}
press 48 1.5   # BOOT
press 200 2    # READ
xdotool mousemove $((X + 300)) $((Y + 200))
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$root/docs/window.png"
echo "docs/window.png: ${WIDTH}x${HEIGHT}"
