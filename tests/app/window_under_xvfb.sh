#!/usr/bin/env bash
# Starts the real programmer in a real window on a private X server and
# checks what a technician sees at start and after closing it: the window,
# polo.tmp with 256 x 0xFF while it runs, and polo.tmp gone afterwards, by
# File > Exit and by a termination signal. A second copy must refuse to run
# and leave the first one's image alone, and so must a copy that finds
# something at polo.tmp's place that it cannot replace.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

programmer=$1
printf '\xff%.0s' $(seq 256) >"$work/expected"

# 1. Start, check, and leave by File > Exit.
"$programmer" &
pid=$!
window=$(wait_for_window "TORVEN Programmer") || fail "no window titled 'TORVEN Programmer'"
cmp -s "$work/polo.tmp" "$work/expected" || fail "polo.tmp does not hold 256 x 0xFF"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -eq 402 ] || fail "window is $WIDTH pixels wide, not 402"
# Centred on the 1024 x 768 screen when first shown.
[ $((X + WIDTH / 2)) -eq 512 ] && [ $((Y + HEIGHT / 2)) -eq 384 ] ||
    fail "window at $X,$Y (${WIDTH}x$HEIGHT) is not centred"

# 2. A second copy refuses and touches nothing.
printf 'first copy' >"$work/polo.tmp"
"$programmer" &
second=$!
box=$(wait_for_window "Varnello") || fail "the second copy showed no message"
xdotool windowfocus --sync "$box" key Return
wait_for_exit "$second" || fail "the second copy did not end"
wait "$second" && fail "the second copy ended with success"
[ "$(cat "$work/polo.tmp")" = "first copy" ] || fail "the second copy touched polo.tmp"
printf '\xff%.0s' $(seq 256) >"$work/polo.tmp"

file_menu "$pid" "$window" Up Return
wait_for_exit "$pid" || fail "File > Exit did not end the programmer"
wait "$pid" || fail "the programmer ended with status $?"
[ ! -e "$work/polo.tmp" ] || fail "polo.tmp is left after Exit"

# 3. A termination signal closes the window the same way.
"$programmer" &
pid=$!
wait_for_window "TORVEN Programmer" >/dev/null || fail "no window on the second start"
[ -e "$work/polo.tmp" ] || fail "polo.tmp was not created on the second start"
kill -TERM "$pid"
wait_for_exit "$pid" || fail "SIGTERM did not end the programmer"
[ ! -e "$work/polo.tmp" ] || fail "polo.tmp is left after SIGTERM"

# 4. A folder planted at polo.tmp's place: the programmer says so and does
# not start, rather than run with no working image to keep a Read in.
mkdir "$work/polo.tmp"
touch "$work/polo.tmp/inside"
"$programmer" &
pid=$!
box=$(wait_for_window "Varnello") || fail "no message about the folder at polo.tmp"
xdotool windowfocus --sync "$box" key Return
wait_for_exit "$pid" || fail "the programmer went on without its working image"
status=0
wait "$pid" || status=$?
[ "$status" -eq 1 ] || fail "refusing to start ended with status $status, not 1"
[ -e "$work/polo.tmp/inside" ] || fail "the folder at polo.tmp was touched"

echo "window under Xvfb: ok"
