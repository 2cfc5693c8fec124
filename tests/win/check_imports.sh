#!/usr/bin/env bash
# Fails when an exe imports a winsock DLL: the component must load WSOCK32.DLL
# itself, so the program starts on a machine without a network stack.
set -euo pipefail
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
for exe in "$@"; do
    imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
    grep -qi '^kernel32\.dll$' <<<"$imports" || { echo "$exe: no import table read"; exit 1; }
    if grep -Ei '^(wsock32|ws2_32)\.dll$' <<<"$imports"; then
        echo "$exe imports winsock"
        exit 1
    fi
    echo "$exe: no winsock import"
done
