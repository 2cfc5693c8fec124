#pragma once
// An RDAP answer (RFC 9083) as lines a whois user reads: one fact a line,
// "Key: value", nested objects indented two spaces a level, members this
// code does not know kept as "key: value". Strings stay UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace core::rdap {

struct Answer {
    std::vector<std::string> lines;
    std::string error;      // set when the body is no RDAP answer: lines is then empty
    std::string relatedUrl; // a domain's registrar record (rel "related", RDAP type, https)
};

// The text form of a 200 answer's body.
Answer renderAnswer(std::string_view body);

// The lines of an answer with another status: "RDAP error: 404 Not Found",
// then the error object's title and description lines when the body has one.
std::vector<std::string> errorLines(int status, std::string_view reason, std::string_view body);

} // namespace core::rdap
