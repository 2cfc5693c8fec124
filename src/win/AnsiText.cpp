#include "win/AnsiText.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace win {

const std::array<char16_t, 256>& ansiTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            wchar_t w = 0;
            t[b] = MultiByteToWideChar(CP_ACP, 0, &c, 1, &w, 1) == 1 ? static_cast<char16_t>(w)
                                                                     : u'\uFFFD';
        }
        return t;
    }();
    return table;
}

std::u16string ansiToUtf16(std::string_view bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX / 2));
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(std::max(n, 0)), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(out.data()),
                            n);
    return out;
}

} // namespace win
