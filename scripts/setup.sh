#!/usr/bin/env bash
# Installs the Debian packages the programmer needs to build, test, run and
# package, and to fuzz (clang with its libFuzzer and sanitizer runtimes),
# skipping those already installed. The only install step of the
# project.
set -euo pipefail

packages=(
    cmake ninja-build g++ make pkg-config sdcc
    qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
    libgtest-dev libgmock-dev
    fonts-liberation fonts-dejavu-core
    xvfb xauth x11-utils xdotool xfonts-base
    hexedit xterm tmux
    dpkg-dev lintian librsvg2-bin desktop-file-utils appstream man-db
    clang libclang-rt-14-dev
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
