/*
 * Shapes query text for sending and received text for display. The trimming callers share
 * trimmedView, which only narrows a view, so copying waits until a string is made. paneLine
 * returns a view too, valid only as long as the caller's bytes.
 */
#include "core/text.h"

namespace core {

namespace {

bool isControlOrSpace(char c) {
    return static_cast<unsigned char>(c) < 33;
}

std::string_view trimmedView(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && isControlOrSpace(text[first]))
        ++first;
    while (last > first && isControlOrSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

std::string trimControl(std::string_view text) {
    return std::string(trimmedView(text));
}

FingerParts splitFingerQuery(std::string_view text) {
    FingerParts parts;
    const std::string_view query = trimmedView(text);
    parts.query = std::string(query);
    const std::size_t at = query.find('@');
    if (at == std::string_view::npos) {
        parts.user = parts.query;
        return parts;
    }
    parts.user = std::string(trimmedView(query.substr(0, at)));
    parts.host = std::string(trimmedView(query.substr(at + 1)));
    return parts;
}

std::string wireLine(std::string_view text) {
    // The length 3 is needed because a plain literal would end at its NUL. With none of the three
    // present, end is npos and the whole text is taken.
    const std::size_t end = text.find_first_of(std::string_view("\r\n\0", 3));
    std::string line(text.substr(0, end));
    line += "\r\n";
    return line;
}

std::string_view paneLine(std::string_view piece) {
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    return piece;
}

} // namespace core
