#!/usr/bin/env bash
# Installs what is missing, builds Morvane and runs it. With a display, Morvane
# starts for you under Wine. Without one, a demonstration runs in a sandbox (a
# virtual display, loopback only): a local whois server answers a lookup typed
# into Morvane, and a screenshot is saved to build/screenshot.png.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" win
exe=$root/build/win/Morvane.exe
probe=$root/build/win/tests/e2e/probe.exe

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    # The fonts every sandbox prefix has (tests/fixtures/wine-template.sh), so
    # the window's text measures as on Windows.
    export WINEPREFIX=${WINEPREFIX:-$HOME/.wine} WINEDEBUG=${WINEDEBUG:--all}
    [[ -d $WINEPREFIX/drive_c/windows ]] || WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
    fonts=$WINEPREFIX/drive_c/windows/Fonts
    mkdir -p "$fonts"
    for f in /usr/share/wine/fonts/sserife*.fon /usr/share/wine/fonts/ms_sans_serif.ttf \
             /usr/share/wine/fonts/tahoma*.ttf; do
        [[ -e $fonts/$(basename "$f") ]] || cp "$f" "$fonts/"
    done
    exec wine "$exe"
fi

echo "No display: running a demonstration lookup on a virtual one."
# In a 64-bit prefix, the exe under WoW64, as on most users' Windows.
MORVANE_WINE_KIND=${MORVANE_WINE_KIND:-wow64} MORVANE_EXE=$exe MORVANE_PROBE=$probe MORVANE_SOURCE=$root PYTHONDONTWRITEBYTECODE=1 \
    "$root/tests/fixtures/sandbox.sh" python3 "$root/tests/e2e/demo.py" "$root/build/screenshot.png"
