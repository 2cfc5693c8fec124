#!/usr/bin/env bash
# Configures and builds both trees: build/native (portable core, its tests and
# fuzzer, with sanitizers) and build/win (Morvane.exe and the Windows tests).
#   scripts/build.sh [native|win|all]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-all}
werror=OFF
[[ "${CI:-}" == true ]] && werror=ON

if [[ $which == native || $which == all ]]; then
    [[ -f $root/build/native/build.ninja ]] ||
        CC=clang CXX=clang++ cmake -S "$root" -B "$root/build/native" -G Ninja \
            -DMORVANE_FUZZ=ON -DMORVANE_WERROR=$werror
    cmake --build "$root/build/native"
fi
if [[ $which == win || $which == all ]]; then
    [[ -f $root/build/win/build.ninja ]] ||
        cmake -S "$root" -B "$root/build/win" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DMORVANE_WERROR=$werror
    cmake --build "$root/build/win"
fi
