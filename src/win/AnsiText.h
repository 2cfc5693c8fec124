#pragma once
// Text through the ANSI code page, as the pane shows lines that are not UTF-8:
// one place for it, so drawing, Find and assistive technology agree.
#include <array>
#include <string>
#include <string_view>

namespace win {

// Each byte's character (U+FFFD where the code page has none for it alone).
const std::array<char16_t, 256>& ansiTable();
// A text in the code page as UTF-16.
std::u16string ansiToUtf16(std::string_view bytes);

} // namespace win
