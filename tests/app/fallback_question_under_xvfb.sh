#!/usr/bin/env bash
# The question a fast write asks when the unit does not answer as the fast
# loader ("OK writes all 256 cells as usual ... Cancel writes nothing"), in a
# real window: only a click on OK may start the full Write. Escape, and a
# signal while it is open, cancel it, and nothing more is sent to the unit.
set -euo pipefail
source "$(dirname "$0")/xvfb.sh"

programmer=$1
mcusim=$2

boot=8
write=312

# A unit that answers the Boot and the read a write makes first, and then
# nothing: to the identification it is a standard loader. Its cells hold
# 0x00 and the working image 0xFF, so any byte written shows.
start() {
    # The background job empties the file only as it starts, which may be
    # after the wait below has looked: the last run's device must be gone.
    rm -f "$work/sim.out"
    "$mcusim" --fill 0x00 --silent-after 257 --save "$work/eeprom.bin" \
        --speed 25 >"$work/sim.out" &
    sim=$!
    wait_until grep -q '^/' "$work/sim.out" || fail "the simulated unit printed no device"
    device=$(head -n 1 "$work/sim.out")
    "$programmer" --com1 "$device" &
    pid=$!
    window=$(wait_for_window "TORVEN Programmer") || fail "no window on the simulated unit"
    press_button "$window" $boot
    box=$(wait_for_window "Varnello") || fail "Boot did not end with a message"
    xdotool windowfocus --sync "$box" key Return
    wait_until windows_shown "$pid" 1 || fail "the message after Boot did not close"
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
