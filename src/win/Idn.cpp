#include "win/Idn.h"

#include <windows.h>

#include "win/AnsiText.h"
#include "win/SystemLibrary.h"

namespace win {
namespace {

// Declared here: the headers give it only for Vista and later targets.
using IdnToAsciiFunction = int(WINAPI*)(DWORD, LPCWSTR, int, LPWSTR, int);

IdnToAsciiFunction idnFunction() {
    static const IdnToAsciiFunction function = [] {
        FARPROC proc = functionOfLoaded("KERNEL32.DLL", "IdnToAscii");
        if (!proc) {
            // Stays loaded for the run, as the function is kept.
            if (HMODULE normaliz = loadSystemLibrary("normaliz.dll").release())
                proc = GetProcAddress(normaliz, "IdnToAscii");
        }
        return reinterpret_cast<IdnToAsciiFunction>(reinterpret_cast<void (*)()>(proc));
    }();
    return function;
}

} // namespace

std::optional<std::string> idnToAscii(const std::string& ansiName) {
    const IdnToAsciiFunction convert = idnFunction();
    if (!convert || ansiName.empty()) return std::nullopt;
    const std::u16string unicode = ansiToUtf16(ansiName);
    const auto* text = reinterpret_cast<LPCWSTR>(unicode.c_str());
    const int length = static_cast<int>(unicode.size());
    const int needed = convert(0, text, length, nullptr, 0);
    if (needed <= 0) return std::nullopt;
    std::wstring ascii(static_cast<std::size_t>(needed), L'\0');
    if (convert(0, text, length, ascii.data(), needed) <= 0) return std::nullopt;
    std::string out;
    for (wchar_t c : ascii) {
        if (c == 0 || c > 0x7F) return std::nullopt; // never ASCII: not a name to send
        out += static_cast<char>(c);
    }
    return out;
}

} // namespace win
