#pragma once
// Window layouts kept as data (resources/*.layout), parsed at start-up.
//
// Format, one record per line; '#' starts a comment line:
//   [Name]            starts a section: a form or one of its controls
//   key = value       a setting of that section; value is the rest of the line,
//                     spaces around it trimmed; a value in double quotes keeps
//                     its spaces and may use \" and \\ inside.
// Sections and keys keep the file's order.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct LayoutSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<std::string> get(std::string_view key) const;
    std::string text(std::string_view key, std::string_view fallback = {}) const;
    int number(std::string_view key, int fallback = 0) const;
    // "a, b, c, d" -> four numbers; throws LayoutError when the count differs
    std::vector<int> numbers(std::string_view key, std::size_t count) const;
};

class LayoutError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LayoutData {
  public:
    static LayoutData parse(std::string_view text); // throws LayoutError with the line number
    const LayoutSection& section(std::string_view name) const; // throws LayoutError if missing
    const std::vector<LayoutSection>& sections() const { return sections_; }

  private:
    std::vector<LayoutSection> sections_;
};

} // namespace core
