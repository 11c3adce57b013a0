#!/usr/bin/env bash
# Runs the benchmark on a private X server, so the windows it measures are
# real ones and nothing shows on the user's screen.
#   bench/run.sh BENCH_BINARY [--runs N] [--smoke]
set -euo pipefail

work=$(mktemp -d)
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display itself and names it once it accepts
# clients, so no other server starting meanwhile can take the same one.
# -noreset keeps it up between the programmer's starts.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -noreset -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
display=""
for _ in $(seq 200); do
    if read -r display <"$work/display"; then
        break
    fi
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "run.sh: the private X server did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

unset QT_QPA_PLATFORM
export TMPDIR=$work
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The simulated units' backups, notes and history are not the user's.
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
# The simulator notes each EEPROM save on its error output; only the
# benchmark's own words belong in the report.
status=0
"$@" 2> >(grep -v --line-buffered '^mcusim: EEPROM written' >&2) || status=$?
if [ "$status" -gt 128 ]; then
    echo "run.sh: the benchmark was ended by signal $(kill -l "$status")" >&2
fi
exit "$status"
