#!/usr/bin/env bash
# The Debian package as a technician's machine gets it. "build" makes the
# package from this build tree into WORK and unpacks it there; every other
# check looks at that package and its unpacked files, so a file left out, a
# path into the build tree or a broken page shows here and not on the bench.
#
#   package_checks.sh build WORK CPACK CPACK_CONFIG
#   package_checks.sh install WORK CMAKE BUILD_DIR
#   package_checks.sh CHECK WORK VERSION BUILD_DIR
set -euo pipefail

check=$1
work=$(realpath -m "$2")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The package's files, not its folders, without the leading "./".
deb_files() {
    dpkg-deb --contents "$(deb_file)" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort
}

deb_file() {
    local debs=("$work"/out/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one package in $work/out: ${debs[*]}"
    echo "${debs[0]}"
}

# Home, data and temporary folders of the check's own in $scratch: nothing
# the programs write lands outside $work.
private_environment() {
    scratch=$(mktemp -d "$work/run.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch"/{home,data,state,tmp,runtime}
    chmod 700 "$scratch/runtime"
    export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_STATE_HOME=$scratch/state
    export TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/runtime
}

# The options a program's --help lists: every -x or --word in the first
# column of its indented option lines.
help_options() {
    "$1" --help | awk '/^  -/ { sub(/^  /, ""); split($0, column, /   */); print column[1] }' |
        grep -oE -- '--?[a-z][a-z0-9-]*' | sort -u
}

# The commands torvenctl's --help lists under "Commands:": the first word of
# each line indented by two spaces (deeper lines continue a description).
help_commands() {
    "$1" --help | awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [^ ]/ { print $1 }' |
        sort -u
}

build() {
    local cpack=$3 config=$4
    rm -rf "$work"
    mkdir -p "$work/out"
    "$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack did not build the package"; }
    dpkg-deb -x "$(deb_file)" "$work/root"
    echo "package: $(deb_file)"
}

contents() {
    local version=$3 deb arch
    deb=$(deb_file)
    arch=$(dpkg --print-architecture)
    [ "$(basename "$deb")" = "torven-programmer_${version}_${arch}.deb" ] ||
        fail "package named $(basename "$deb")"

    local expected=(
        usr/bin/torven-programmer
        usr/bin/torvenctl
        usr/share/applications/torven-programmer.desktop
        usr/share/bash-completion/completions/torvenctl
        usr/share/doc/torven-programmer/README.md
        usr/share/doc/torven-programmer/changelog.gz
        usr/share/doc/torven-programmer/copyright
        usr/share/doc/torven-programmer/docs/window.png
        usr/share/icons/hicolor/scalable/apps/torven-programmer.svg
        usr/share/man/man1/torven-programmer.1.gz
        usr/share/man/man1/torvenctl.1.gz
        usr/share/metainfo/example.torven.programmer.metainfo.xml
    )
    local size
    for size in 16 22 24 32 48 64 128 256; do
        expected+=("usr/share/icons/hicolor/${size}x${size}/apps/torven-programmer.png")
    done
    # Every file named, and nothing more: no simulator, no benchmark, no test.
    diff -u <(printf '%s\n' "${expected[@]}" | sort) <(deb_files) ||
        fail "the package's files differ from the list above (- missing, + unexpected)"

    for size in 16 22 24 32 48 64 128 256; do
        local png=$work/root/usr/share/icons/hicolor/${size}x${size}/apps/torven-programmer.png
        # Width and height, big-endian, in the PNG's header chunk.
        local dims
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
        [ "$dims" = "${size}x${size}" ] || fail "$png is $dims"
    done

    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = torven-programmer ] || fail "Package: $(field Package)"
    [ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
    [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
    local depends
    depends=$(field Depends | sed -E 's/ \([^)]*\)//g; s/, /\n/g')
    # Named by hand, and found in the binaries by dpkg-shlibdeps.
    for package in fonts-liberation qt6-qpa-plugins libc6 libstdc++6 libqt6core6 libqt6widgets6 \
        libqt6serialport6; do
        grep -qxF "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
    done
    [ "$(field Recommends)" = "hexedit, xterm" ] || fail "Recommends: $(field Recommends)"
    echo "contents: ok"
}

# What `make install` puts under a staging root is what the package holds.
same_as_install() {
    local cmake=$3 build_dir=$4 stage=$work/install
    rm -rf "$stage"
    DESTDIR=$stage "$cmake" --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 ||
        { cat "$work/install.log"; fail "cmake --install failed"; }
    diff -u <(deb_files) <(cd "$stage" && find . ! -type d | sed 's:^\./::' | sort) ||
        fail "make install and the package differ (- package only, + install only)"
    echo "install: ok"
}

run_lintian() {
    local output status=0
    output=$(lintian --fail-on error,warning --display-info --no-tag-display-limit "$(deb_file)" 2>&1) ||
        status=$?
    printf '%s\n' "$output"
    [ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
    echo "lintian: no errors, no warnings"
}

run_unpacked() {
    local version=$3 build_dir=$4 root=$work/root
    private_environment
    unset DISPLAY WAYLAND_DISPLAY

    for program in torven-programmer torvenctl; do
        local binary=$root/usr/bin/$program out
        out=$("$binary" --version </dev/null) || fail "$program --version failed"
        [ "$out" = "$program $version" ] || fail "$program --version says '$out'"
        out=$("$binary" --help </dev/null) || fail "$program --help failed"
        grep -q "^Usage: .*$program " <<<"$out" || fail "$program --help says: $out"
    done

    # The window once, headless: it is up when its working image holds 256
    # bytes 0xFF, and a termination signal closes it as File > Exit does.
    printf '\xff%.0s' $(seq 256) >"$scratch/expected"
    QT_QPA_PLATFORM=offscreen "$root/usr/bin/torven-programmer" </dev/null &
    local pid=$! up=""
    for _ in $(seq 300); do
        if cmp -s "$TMPDIR/polo.tmp" "$scratch/expected"; then
            up=1
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$up" ]; then
        kill -KILL "$pid" 2>/dev/null || true
        fail "the unpacked window did not start"
    fi
    kill -TERM "$pid"
    wait "$pid" || fail "the unpacked window ended with status $?"
    [ ! -e "$TMPDIR/polo.tmp" ] || fail "polo.tmp is left after the window closed"

    # Nothing shipped may point back into the tree it was built in.
    local baked
    baked=$(grep -rlF --binary-files=text "$build_dir" "$root" || true)
    [ -z "$baked" ] || fail "files naming the build tree $build_dir: $baked"
    echo "unpacked programs: ok"
}

metadata() {
    local root=$work/root
    local desktop=$root/usr/share/applications/torven-programmer.desktop
    local metainfo=$root/usr/share/metainfo/example.torven.programmer.metainfo.xml
    local out
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    printf '%s\n' "$out"

    # What the entry and the metadata name is in the package.
    local exec icon launchable
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ -x "$root/usr/bin/$exec" ] || fail "Exec=$exec is not a program in /usr/bin"
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon"
    [ -f "$root/usr/share/applications/$launchable" ] || fail "no desktop entry $launchable"
    grep -q '^Terminal=false$' "$desktop" || fail "the entry does not say Terminal=false"
    echo "metadata: ok"
}

# A program's manual page as plain text.
rendered() {
    LC_ALL=C MANWIDTH=200 man -E ascii -l "$work/root/usr/share/man/man1/$1.1.gz"
}

man_pages() {
    local root=$work/root
    for program in torven-programmer torvenctl; do
        local page=$root/usr/share/man/man1/$program.1.gz warnings text
        # As lintian renders a page: any warning is a fault.
        warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
            man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
        [ -z "$warnings" ] || fail "$page: $warnings"
        text=$(rendered "$program")
        grep -q "^EXIT STATUS" <<<"$text" || fail "$page has no EXIT STATUS"
        grep -q "^FILES" <<<"$text" || fail "$page has no FILES"
        # Each option --help lists is a term of the page's OPTIONS, alone or
        # after its other spellings: "--yes, -y", "--port DEVICE, --port=DEVICE".
        local option
        for option in $(help_options "$root/usr/bin/$program"); do
            grep -qE -- "^ +(--?[a-z][a-z0-9-]*[ =]?[A-Z]*, )*$option([ ,=]|$)" <<<"$text" ||
                fail "$page does not list $option"
        done
    done
    local command
    for command in $(help_commands "$root/usr/bin/torvenctl"); do
        rendered torvenctl | grep -qE "^ +$command( |$)" ||
            fail "torvenctl(1) does not list the command $command"
    done
    echo "manual pages: ok"
}

# Asks the completion what it offers for a command line ending in the word
# under the cursor, one word a line.
complete_line() {
    bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _torvenctl
        printf "%s\n" "${COMPREPLY[@]}"
    ' complete "$work/root/usr/share/bash-completion/completions/torvenctl" torvenctl "$@" | sort
}

completion() {
    local torvenctl=$work/root/usr/bin/torvenctl
    private_environment
    mkdir "$scratch/files" "$scratch/files/images"
    touch "$scratch/files/unit.bin"
    cd "$scratch/files"

    diff -u <(help_commands "$torvenctl") <(complete_line "") ||
        fail "the commands completed differ from those --help lists"
    diff -u <(help_options "$torvenctl") <(complete_line "-") ||
        fail "the options completed differ from those --help lists"

    local files=$'images\nunit.bin' commands
    commands=$(help_commands "$torvenctl")
    # Each row: what is expected, then the words before and at the cursor.
    local -a rows=(
        "$files|read|"
        "$files|boot|write|--yes|"
        "$files|--port|/dev/x|verify|"
        "$files|read|--port|/dev/x|"
        "$commands|read|unit.bin|"
        "$commands|--port|/dev/x|"
        "$commands|--port|=|/dev/x|"
        "unit.bin|diff|un"
        "/dev/null|--port|/dev/nul"
        "/dev/null|--port|=|/dev/nul"
        "--twice|read|--tw"
        "$files|show|3|--against|"
        "|show|"
        "$commands|show|i7|"
        "|history|--last|"
    )
    local row expected words
    for row in "${rows[@]}"; do
        IFS='|' read -r -a words <<<"${row#*|}"
        # A trailing "|" is an empty word under the cursor.
        [[ $row == *"|" ]] && words+=("")
        expected=${row%%|*}
        [ "$(complete_line "${words[@]}")" = "$(sort <<<"$expected")" ] ||
            fail "torvenctl ${words[*]}<TAB> offers: $(complete_line "${words[@]}" | tr '\n' ' ')"
    done
    echo "completion: ok"
}

case "$check" in
build) build "$@" ;;
contents) contents "$@" ;;
install) same_as_install "$@" ;;
lintian) run_lintian "$@" ;;
unpacked) run_unpacked "$@" ;;
metadata) metadata "$@" ;;
man) man_pages "$@" ;;
completion) completion "$@" ;;
*) fail "unknown check $check" ;;
esac
