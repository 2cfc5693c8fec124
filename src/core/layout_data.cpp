/*
 * Reads layout text into sections of key and value pairs and answers lookups in them. parse goes
 * line by line: a bracketed line opens a section, and a setting goes to the section opened last.
 * The first error throws, so a caller never gets half a layout. Values are kept as text and turned
 * into numbers only when asked for, so a bad number shows up at that lookup, named by section and
 * key instead of by line.
 */
#include "core/layout_data.h"

#include <charconv>

namespace core {

namespace {

std::string_view trimBlanks(std::string_view s) {
    // Lines are cut at '\n', so counting '\r' as blank lets files with CRLF line ends read the
    // same.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

[[noreturn]] void fail(std::size_t lineNumber, const std::string& message) {
    throw LayoutError("line " + std::to_string(lineNumber) + ": " + message);
}

// Expects a trimmed value that starts with a quote, as parseValue passes it.
std::string unquote(std::string_view value, std::size_t lineNumber) {
    std::string out;
    std::size_t i = 1; // past the opening quote
    for (; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // A backslash as the last character leaves i at the end, which is reported below as a
        // missing closing quote.
        if (++i == value.size()) break;
        if (value[i] != '"' && value[i] != '\\')
            fail(lineNumber, std::string("unknown escape \\") + value[i]);
        out += value[i];
    }
    if (i >= value.size()) fail(lineNumber, "missing closing quote");
    // The closing quote must be the last character, so a comment after a quoted value is an error
    // too.
    if (i + 1 != value.size()) fail(lineNumber, "text after the closing quote");
    return out;
}

std::string parseValue(std::string_view value, std::size_t lineNumber) {
    if (!value.empty() && value.front() == '"') return unquote(value, lineNumber);
    return std::string(value);
}

int toNumber(std::string_view text, const std::string& what) {
    text = trimBlanks(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "12px", an empty text and a value too large for int all
    // throw. "-5" is accepted, "+5" is not.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw LayoutError(what + ": not a number: \"" + std::string(text) + "\"");
    return value;
}

} // namespace

std::optional<std::string> LayoutSection::get(std::string_view key) const {
    for (const auto& [k, v] : values)
        if (k == key) return v;
    return std::nullopt;
}

std::string LayoutSection::text(std::string_view key, std::string_view fallback) const {
    auto value = get(key);
    return value ? *value : std::string(fallback);
}

int LayoutSection::number(std::string_view key, int fallback) const {
    const auto value = get(key);
    // The fallback is for a missing key only; a key with an empty value throws in toNumber.
    if (!value) return fallback;
    return toNumber(*value, "[" + name + "] " + std::string(key));
}

std::vector<int> LayoutSection::numbers(std::string_view key, std::size_t count) const {
    const std::string what = "[" + name + "] " + std::string(key);
    const auto value = get(key);
    if (!value) throw LayoutError(what + ": missing");
    std::vector<int> result;
    std::string_view rest = *value;
    // Runs once more than there are commas, so "1,,2" or a trailing comma yields an empty piece,
    // which toNumber rejects before the count is compared.
    for (;;) {
        const std::size_t comma = rest.find(',');
        result.push_back(toNumber(rest.substr(0, comma), what));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (result.size() != count)
        throw LayoutError(what + ": expected " + std::to_string(count) + " numbers, found " +
                          std::to_string(result.size()));
    return result;
}

LayoutData LayoutData::parse(std::string_view text) {
    LayoutData data;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        const std::string_view line = trimBlanks(text.substr(0, newline));
        // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop
        // forever.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        // '#' starts a comment only at the front of a line; further on it belongs to the value.
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A lone "[" fails here, so the line has at least two characters when both brackets
            // are cut off below.
            if (line.back() != ']') fail(lineNumber, "section name without closing ]");
            const std::string name(trimBlanks(line.substr(1, line.size() - 2)));
            if (name.empty()) fail(lineNumber, "empty section name");
            for (const auto& s : data.sections_)
                if (s.name == name) fail(lineNumber, "section [" + name + "] given twice");
            data.sections_.push_back({name, {}});
            continue;
        }
        // Split at the first "=", so a value may hold more of them: "a = b=c" sets a to "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) fail(lineNumber, "expected key = value");
        const std::string key(trimBlanks(line.substr(0, eq)));
        if (key.empty()) fail(lineNumber, "missing key before =");
        if (data.sections_.empty()) fail(lineNumber, "setting before the first [section]");
        auto& section = data.sections_.back();
        // Keys must be unique within their section only; get relies on this when it returns the
        // first match.
        if (section.get(key))
            fail(lineNumber, "key " + key + " given twice in [" + section.name + "]");
        section.values.emplace_back(key, parseValue(trimBlanks(line.substr(eq + 1)), lineNumber));
    }
    return data;
}

// The reference points into this object and is valid only as long as the object is.
const LayoutSection& LayoutData::section(std::string_view name) const {
    for (const auto& s : sections_)
        if (s.name == name) return s;
    throw LayoutError("no section [" + std::string(name) + "]");
}

} // namespace core
