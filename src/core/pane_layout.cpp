#include "core/pane_layout.h"

namespace core::pane {

long long lineWidth(const Metrics& m, std::string_view line) {
    long long x = 0;
    for (unsigned char c : line)
        x += m.advance(c, x);
    return x;
}

long long columnX(const Metrics& m, std::string_view line, std::size_t column) {
    return lineWidth(m, line.substr(0, column));
}

std::size_t columnAt(const Metrics& m, std::string_view line, long long x) {
    long long left = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const long long w = m.advance(static_cast<unsigned char>(line[i]), left);
        if ((x - left) * 2 < w) return i;
        left += w;
    }
    return line.size();
}

Slice visibleSlice(const Metrics& m, std::string_view line, long long left, long long right) {
    Slice s;
    std::size_t i = 0;
    long long x = 0;
    for (; i < line.size(); ++i) {
        const long long w = m.advance(static_cast<unsigned char>(line[i]), x);
        if (x + w > left) break;
        x += w;
    }
    s.begin = i;
    s.x = x;
    for (; i < line.size() && x < right; ++i)
        x += m.advance(static_cast<unsigned char>(line[i]), x);
    s.end = i;
    return s;
}

} // namespace core::pane
