#!/usr/bin/env bash
# Termination signals in a real window: an unattended programmer must end on
# SIGTERM (a logout, a shut-down) whatever message box it was left with,
# deleting its working image; "Are you sure?" left open counts as Cancel, so
# nothing is written to the unit; and a signal during a Write waits for the
# Write to end.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

programmer=$1
mcusim=$2

# Left edges of the buttons, in pixels.
boot=8
write=312

ends_on_sigterm() { # pid when
    kill -TERM "$1"
    wait_for_exit "$1" || fail "SIGTERM $2 did not end the programmer"
    wait "$1" || fail "the programmer ended with status $? after SIGTERM $2"
    [ ! -e "$work/polo.tmp" ] || fail "polo.tmp is left after SIGTERM $2"
}

# 1. An error box, with nothing going to or from a unit: BOOT on a port
# that does not exist.
"$programmer" --com1 "$work/no-such-port" &
pid=$!
window=$(wait_for_window "TORVEN Programmer") || fail "no window titled 'TORVEN Programmer'"
press_button "$window" $boot
wait_for_window "Boot" >/dev/null || fail "BOOT on a missing port showed no message"
ends_on_sigterm "$pid" "with an error box open"

# A simulated unit whose cells all hold 0x00, booted from a new programmer,
# and WRITE pressed; the working image is 256 x 0xFF, so any byte written
# shows. The unit runs 50 times faster than a real one: a whole Write takes
# a few seconds instead of minutes.
start_on_unit() {
    start_booted
    press_button "$window" $write
    box=$(wait_for_window "Write") || fail "WRITE did not ask first"
}

has_port_open() { # pid device
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd")" = "$2" ] && return 0
    done
    return 1
}

unit_holds() { # byte: what every cell must hold once the unit has stopped
    kill -TERM "$sim"
    wait "$sim" || fail "the simulated unit ended with status $?"
    printf "\\x$1%.0s" $(seq 256) >"$work/expected"
    cmp -s "$work/eeprom.bin" "$work/expected"
}

# 2. "Are you sure?" left open.
start_on_unit
ends_on_sigterm "$pid" "with \"Are you sure?\" open"
unit_holds 00 || fail "the unit was written to"

# 3. A signal during the Write itself waits for the Write to end (cutting
# it short could leave a cell half programmed), then closes its report.
start_on_unit
xdotool windowfocus --sync "$box" key Return
wait_until has_port_open "$pid" "$device" || fail "the Write did not open the port"
ends_on_sigterm "$pid" "during a Write"
unit_holds ff || fail "the Write was cut short"

echo "signals under Xvfb: ok"
