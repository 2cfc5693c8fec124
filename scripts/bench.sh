#!/usr/bin/env bash
# The benchmark against the peers, in one go: installs what it needs beyond the
# test rig (the Debian whois client, gnome-nettool, gnuplot, GNU time, AT-SPI for
# reading gnome-nettool's view), builds Morvane (Release: the exe the packages
# carry) and the benchmark's helpers in build-bench, and runs bench/run.py inside
# the sandbox (loopback only, Xvfb, a private Wine prefix) with a D-Bus session
# of its own. Writes bench/results.md and bench/results.png. About 5-10 minutes.
#   scripts/bench.sh [run.py options, e.g. --sizes 10000,100000 --runs 1]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MORVANE_BENCH_BUILD:-$root/build-bench}

"$root/scripts/setup-debian.sh" whois gnome-nettool gnuplot-nox time \
    python3-pyatspi at-spi2-core dbus-daemon fonts-dejavu-core
# The Release build: the exe the packages carry (optimised, stripped).
if [[ -f $build/build.ninja ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
fi
cmake --build "$build" --target bench_helper bench_bare bench_controls bench_profile
cmake --build "$build" --target Morvane ||
    echo "bench.sh: Morvane did not build; measuring the peers only" >&2
# MORVANE_WINE_KIND=win32 measures in a 32-bit prefix; by default a 64-bit one
# (the exe under WoW64, as on most users' Windows).
export MORVANE_WINE_KIND=${MORVANE_WINE_KIND:-wow64}
exec "$root/tests/fixtures/sandbox.sh" dbus-run-session -- \
    /usr/bin/python3 "$root/bench/run.py" --build-dir "$build" "$@"
