#!/usr/bin/env bash
# Installs what building and testing Morvane needs on Debian 12, and only what
# is missing, so repeated runs cost nothing.
#   scripts/setup-debian.sh [extra-package ...]
set -euo pipefail

packages=(
    cmake ninja-build g++ clang libclang-rt-14-dev googletest python3
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    wine wine32:i386 wine64 fonts-wine fonts-wqy-microhei libcups2:i386 locales-all
    xvfb xauth xdotool x11-utils imagemagick
    iproute2 nftables util-linux socat fingerd finger
    cups cups-daemon cups-client printer-driver-cups-pdf ghostscript poppler-utils
    nsis zip unzip wixl msitools osslsigncode openssl
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ $status == installed ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# As root nothing calls sudo (a minimal Debian has none). Otherwise sudo must
# work without a password: a prompt would hang a run that has no terminal.
sudo=
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null || ! sudo -n true 2>/dev/null; then
        echo "setup-debian.sh: run as root, or as a user with password-less sudo" >&2
        exit 1
    fi
    sudo="sudo -n"
fi

echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
