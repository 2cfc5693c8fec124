#!/usr/bin/env bash
# Installs what is missing, builds both trees and runs every test: the native
# core tests (ASan, UBSan), a short fuzzing run, and the Windows tests under
# Wine, each in a sandbox of its own (private network namespace, virtual display).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh"
# Everything the suite relies on, checked before the build: a missing
# piece is named here, not met later as an obscure failure or a skipped layer.
"$root/scripts/preflight.sh"
"$root/scripts/build.sh" all
jobs=$(nproc)
ctest --test-dir "$root/build/native" --output-on-failure -j "$jobs"
ctest --test-dir "$root/build/win" --output-on-failure -j "$jobs"
