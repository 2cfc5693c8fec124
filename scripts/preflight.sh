#!/usr/bin/env bash
# Checks, before anything is built, that every tool, source tree and font the
# test suite relies on is here and works, and says in one line what is missing
# and which Debian package provides it. A suite that drops a layer for want of
# a package would stay green while testing less.
#   scripts/preflight.sh        exits 1 after naming each missing prerequisite
set -uo pipefail

missing=0
lack() { # what, package
    echo "preflight: missing $1 (Debian package $2; scripts/setup-debian.sh installs it)" >&2
    missing=1
}
need_cmd() { # command, package
    command -v "$1" >/dev/null 2>&1 || lack "the command '$1'" "$2"
}
need_file() { # path, what, package
    compgen -G "$1" >/dev/null || lack "$2 ($1)" "$3"
}
need_pkg() { # package (one with no command or file of its own to look for)
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]] ||
        lack "the package '$1'" "$1"
}

# Root, or sudo that does not ask for a password: the sandbox mounts and makes
# namespaces, and a password prompt under parallel CTest would hang.
if [[ $(id -u) -ne 0 ]] && ! sudo -n true 2>/dev/null; then
    echo "preflight: the tests need root or password-less sudo (network namespaces, mounts); run as root" >&2
    missing=1
fi

# Building.
for c in cmake:cmake ninja:ninja-build clang++:clang g++:g++ \
         i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix \
         i686-w64-mingw32-gcc-posix:gcc-mingw-w64-i686-posix \
         i686-w64-mingw32-windres:binutils-mingw-w64-i686 \
         i686-w64-mingw32-strip:binutils-mingw-w64-i686; do
    need_cmd "${c%%:*}" "${c#*:}"
done
need_file /usr/src/googletest/CMakeLists.txt "the GoogleTest sources" googletest
need_file /usr/include/nlohmann/json.hpp "the JSON library nlohmann-json" nlohmann-json3-dev
need_file "/usr/share/mingw-w64/include/windows.h" "the Windows headers" mingw-w64-i686-dev
if command -v clang++ >/dev/null; then
    probe=$(mktemp -d)
    printf '%s\n' '#include <cstddef>' '#include <cstdint>' \
        'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' >"$probe/f.cpp"
    clang++ -fsanitize=fuzzer,address,undefined "$probe/f.cpp" -o "$probe/f" >/dev/null 2>&1 ||
        lack "clang's fuzzer and sanitizer runtimes" libclang-rt-14-dev
    rm -rf "$probe"
fi

# Running Windows programs: 32-bit and 64-bit Wine, its fonts (copied into every test
# prefix so text measures as on Windows), the virtual display and its tools.
need_cmd wine wine
need_cmd wineserver libwine
need_file /usr/lib/wine/wine "the 32-bit Wine loader" wine32:i386
# 64-bit prefixes, in which the 32-bit exe runs under WoW64 as on 64-bit Windows.
need_file /usr/lib/wine/wine64 "the 64-bit Wine loader" wine64
need_pkg libcups2:i386
for f in "sserife*.fon" ms_sans_serif.ttf "tahoma*.ttf" marlett.ttf; do
    need_file "/usr/share/wine/fonts/$f" "Wine's font $f" fonts-wine
done
# The fallback font the test prefix links to the pane's fonts (CJK and Cyrillic).
need_file /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "the CJK font WenQuanYi Micro Hei" \
    fonts-wqy-microhei
# A Japanese locale gives Wine code page 932 for the tests of paths outside it.
need_file /usr/lib/locale/ja_JP.utf8/LC_CTYPE "the Japanese locale ja_JP.UTF-8" locales-all
for c in Xvfb:xvfb xauth:xauth xdotool:xdotool xdpyinfo:x11-utils; do
    need_cmd "${c%%:*}" "${c#*:}"
done
# /usr/local/bin may hold a stand-in convert that hands over to the real one.
for c in import compare convert; do
    need_file "/usr/bin/$c" "ImageMagick's $c" imagemagick
done

# The sandbox and the servers the tests talk to.
for c in ip:iproute2 ss:iproute2 nft:nftables unshare:util-linux flock:util-linux socat:socat python3:python3; do
    need_cmd "${c%%:*}" "${c#*:}"
done
need_file /usr/sbin/in.fingerd "the finger daemon" fingerd
need_file /usr/bin/finger "the finger client, which in.fingerd runs to answer" finger
if [[ -x /usr/sbin/in.fingerd ]] && command -v socat >/dev/null; then
    # fingerd answers on a socket only; a pair of them stands in for inetd's.
    answer=$(printf 'root\r\n' | timeout 10 socat - EXEC:/usr/sbin/in.fingerd 2>&1)
    [[ $answer == *"Login: root"* ]] ||
        lack "a working in.fingerd (it answered '${answer//$'\n'/ }' to a query for root)" finger
fi

# Printing to a private PDF queue and reading the PDFs back.
for c in /usr/sbin/cupsd:cups-daemon lpadmin:cups-client lpstat:cups-client cancel:cups-client \
         cupsenable:cups-client cupsdisable:cups-client cupsaccept:cups-client \
         cupsreject:cups-client gs:ghostscript pdftotext:poppler-utils pdffonts:poppler-utils \
         pdfinfo:poppler-utils pdftoppm:poppler-utils; do
    need_cmd "${c%%:*}" "${c#*:}"
done
need_file /usr/lib/cups/backend/cups-pdf "the cups-pdf backend" printer-driver-cups-pdf
need_file /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd "the cups-pdf PPD" printer-driver-cups-pdf

# Packages.
for c in makensis:nsis zip:zip unzip:unzip wixl:wixl msiinfo:msitools msiextract:msitools \
         osslsigncode:osslsigncode openssl:openssl; do
    need_cmd "${c%%:*}" "${c#*:}"
done

exit $missing
