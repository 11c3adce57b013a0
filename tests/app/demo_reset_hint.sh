#!/usr/bin/env bash
# scripts/demo.sh tells the user how to reset the simulated unit: the process
# it names must be the running simulator, which that signal resets and leaves
# running, and which must be gone once the demo ends. A stand-in takes the
# window's place and checks while the demo runs.
#   demo_reset_hint.sh DEMO_SCRIPT MCUSIM
set -euo pipefail

demo=$1
simulator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$work/build/src/app" "$work/build/sim"
ln -s "$simulator" "$work/build/sim/mcusim"
cat >"$work/build/src/app/torven-programmer" <<'STAND_IN'
#!/usr/bin/env bash
# Runs when the demo starts the window: by then the demo has said everything.
pid=$(sed -n 's/.*kill -HUP \([0-9][0-9]*\)$/\1/p' "$DEMO_OUTPUT")
[ -n "$pid" ] || { echo "the demo names no process to signal" >&2; exit 11; }
[ "$(cat "/proc/$pid/comm" 2>/dev/null)" = mcusim ] ||
    { echo "process $pid is not the simulator" >&2; exit 12; }
[ "$1" = --com1 ] && [ -e "$2" ] || { echo "COM1 is not mapped to the unit: $*" >&2; exit 13; }
echo "$pid" >"$DEMO_OUTPUT.pid"
# The command as printed resets the unit and leaves it running.
kill -HUP "$pid"
for _ in $(seq 100); do
    grep -q "power-on reset" "$DEMO_ERRORS" && break
    sleep 0.1
done
grep -q "power-on reset" "$DEMO_ERRORS" || { echo "the unit did not say it was reset" >&2; exit 14; }
kill -0 "$pid" || { echo "SIGHUP ended the simulator" >&2; exit 15; }
STAND_IN
chmod +x "$work/build/src/app/torven-programmer"

status=0
DISPLAY=:stand-in DEMO_OUTPUT=$work/out DEMO_ERRORS=$work/err "$demo" "$work/build" \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 0 ] || fail "the demo ended with status $status: $(cat "$work/err")"
grep -q "^To reset the simulated unit" "$work/out" || fail "no reset hint in: $(cat "$work/out")"
pid=$(cat "$work/out.pid")
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
! kill -0 "$pid" 2>/dev/null || fail "the simulator $pid outlived the demo"
echo "demo reset hint: ok"
