#pragma once
// JSON as the RDAP code reads it: parsed with nlohmann-json under the limits an
// answer from the network must keep, and read with type checks at every step,
// as nothing in a server's answer can be trusted to have the type it should.
// Only the core's RDAP sources include this.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core::rdap {

using Json = nlohmann::json;

inline constexpr std::size_t maxAnswerBytes = 16u * 1024 * 1024;
inline constexpr int maxDepth = 64;

// The document, or nothing with `error` saying why: too large, nested deeper
// than maxDepth, or not JSON (with the byte where parsing stopped).
std::optional<Json> parseJson(std::string_view text, std::string& error);

// Typed reads that give nothing for a missing member or one of another type.
const Json* member(const Json& object, const char* key);
const Json* arrayMember(const Json& object, const char* key);
std::optional<std::string> stringMember(const Json& object, const char* key);
// A scalar's text: strings as they are, numbers and booleans as JSON writes them.
std::optional<std::string> scalarText(const Json& value);

} // namespace core::rdap
