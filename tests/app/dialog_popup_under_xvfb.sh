#!/usr/bin/env bash
# The context menu of the Open dialog, in a real window: while a command
# runs, the window's own input is held off, but the dialog and its popups
# must still take clicks and keys, or the menu can neither be used nor
# closed and the programmer is stuck for good. Here the toolkit draws the
# dialog itself (no platform theme hands it to another toolkit), as on a
# bench machine without a desktop's theme.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

programmer=$1
touch "$work/image.bin"

"$programmer" &
pid=$!
window=$(wait_for_window "TORVEN Programmer") || fail "no window titled 'TORVEN Programmer'"

file_menu "$pid" "$window" Down Return
dialog=$(wait_for_window "Open") || fail "File > Open showed no dialog"
wait_until windows_shown "$pid" 2 || fail "more than the window and its dialog are shown"

# A right click in the dialog's file list opens its context menu.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
wait_until windows_shown "$pid" 3 || fail "a right click showed no context menu"

xdotool key Escape
wait_until windows_shown "$pid" 2 || fail "Escape did not close the dialog's context menu"
xdotool key Escape
wait_until windows_shown "$pid" 1 || fail "Escape did not close the Open dialog"

# The window takes input again: File > Exit ends the programmer.
file_menu "$pid" "$window" Up Return
wait_for_exit "$pid" || fail "File > Exit did not end the programmer after the dialog"
wait "$pid" || fail "the programmer ended with status $?"
[ ! -e "$work/polo.tmp" ] || fail "polo.tmp is left after Exit"

echo "dialog popup under Xvfb: ok"
