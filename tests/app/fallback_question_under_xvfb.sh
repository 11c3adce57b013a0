#!/usr/bin/env bash
# The question a fast write asks when the unit does not answer as the fast
# loader ("OK writes all 256 cells as usual ... Cancel writes nothing"), in a
# real window: only a click on OK may start the full Write. Escape, and a
# signal while it is open, cancel it, and nothing more is sent to the unit.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

programmer=$1
mcusim=$2

write=312

# A unit that answers the Boot and the read a write makes first, and then
# nothing: to the identification it is a standard loader. Its cells hold
# 0x00 and the working image 0xFF, so any byte written shows.
start() {
    start_booted --silent-after 257
    # As if the unit had been booted with the fast loader: the note of that
    # is kept per port in the state folder, shared with torvenctl.
    mkdir -p "$XDG_STATE_HOME/torven-programmer/fast-loader"
    touch "$XDG_STATE_HOME/torven-programmer/fast-loader/$(printf '%s' "$device" |
        sed 's#%#%25#g; s#/#%2F#g')"
    press_button "$window" $write
    # The read, then the identification's wait, then the question.
    box=$(wait_for_window "Write") || fail "no question after the unit did not identify itself"
}

unit_untouched() {
    kill -TERM "$sim"
    wait "$sim" || fail "the simulated unit ended with status $?"
    printf '\x00%.0s' $(seq 256) >"$work/expected"
    cmp -s "$work/eeprom.bin" "$work/expected"
}

# 1. Escape.
start
xdotool windowfocus --sync "$box" key Escape
wait_until windows_shown "$pid" 1 || fail "Escape did not close the question"
sleep 1 # a write started now would be under way; there must be none
kill -TERM "$pid"
wait_for_exit "$pid" || fail "the programmer did not end"
unit_untouched || fail "Escape on the question wrote to the unit"

# 2. A signal while the question is open.
start
kill -TERM "$pid"
wait_for_exit "$pid" || fail "SIGTERM with the question open did not end the programmer"
unit_untouched || fail "SIGTERM on the question wrote to the unit"

echo "fallback question under Xvfb: ok"
