# Sourced by the tests that drive the real programmer in a real window on a
# private X server. Sourcing it starts the server and runs the sourcing
# script again inside it, with the same arguments.

if [ -z "${INSIDE_XVFB:-}" ]; then
    export INSIDE_XVFB=1
    # A random first display number keeps parallel test runs from racing
    # for the same one; -noreset keeps the server from resetting (and
    # refusing connections meanwhile) each time its last client leaves.
    exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1024x768x24 -dpi 96 -noreset" "$0" "$@"
fi

unset QT_QPA_PLATFORM

# A folder of the test's own, which the programmer takes for its temporary
# folder. A copy left running by a failed check is ended before the folder
# goes, so it cannot write there afterwards.
work=$(mktemp -d)
trap 'kill -KILL $(jobs -p) 2>/dev/null || true; wait || true; rm -rf "$work"' EXIT
export TMPDIR=$work
# Backups, notes of unfinished writes, the history and settings go to the
# user's folders: in a test, folders of its own, so that nothing a test
# leaves there meets another one, or the user's.
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs a command until it succeeds, for up to ten seconds.
wait_until() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

shown_window() { # name -> the id of a window of that exact name on screen
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || return 1
    [ -n "$id" ] && echo "$id"
}

wait_for_window() { # name -> window id
    wait_until shown_window "$1"
}

has_ended() { # pid
    ! kill -0 "$1" 2>/dev/null
}

wait_for_exit() { # pid
    wait_until has_ended "$1"
}

# Presses a push button of the programmer's window, given the button's left
# edge in pixels; all three share one row just below the menu bar.
press_button() { # window left
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local menu_bar=$((HEIGHT - 355))
    xdotool mousemove --window "$1" $(($2 + 40)) $((menu_bar + 20)) click 1
}

windows_shown() { # pid count: that many windows of the process are on screen
    [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" -eq "$2" ]
}

# Opens File, the window's first menu, and picks an item by keys ("Down" is
# Open, "Up" is Exit), once the menu is seen on screen.
file_menu() { # pid window keys...
    local pid=$1 window=$2 X Y WIDTH HEIGHT SCREEN
    shift 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 15)) $((Y + 9)) click 1
    wait_until windows_shown "$pid" 2 || fail "the File menu did not open"
    xdotool key "$@"
}

# Starts the simulated unit in $work (its cells 0x00, 25 times faster than a
# real one, extra mcusim options as arguments) and the programmer on it, and
# BOOTs: sets sim, device, pid and window. Uses $mcusim and $programmer.
start_booted() { # mcusim options...
    # The background job empties the file only as it starts, which may be
    # after the wait below has looked: the last run's device must be gone.
    rm -f "$work/sim.out"
    "$mcusim" --fill 0x00 --save "$work/eeprom.bin" --speed 25 "$@" >"$work/sim.out" &
    sim=$!
    wait_until grep -q '^/' "$work/sim.out" || fail "the simulated unit printed no device"
    device=$(head -n 1 "$work/sim.out")
    "$programmer" --com1 "$device" &
    pid=$!
    window=$(wait_for_window "TORVEN Programmer") || fail "no window on the simulated unit"
    press_button "$window" 8 # BOOT
    local box
    box=$(wait_for_window "Varnello") || fail "Boot did not end with a message"
    xdotool windowfocus --sync "$box" key Return
    wait_until windows_shown "$pid" 1 || fail "the message after Boot did not close"
}
