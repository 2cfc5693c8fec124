#pragma once
// Internationalised domain names as the system converts them (IdnToAscii,
// RFC 5891 rules as Windows applies them): kernel32's on Windows 7 and later,
// normaliz.dll from the system folder before that.
#include <optional>
#include <string>

namespace win {

// The A-label form of a name typed in the ANSI code page ("m\xFCnchen.de" gives
// "xn--mnchen-3ya.de"); nothing when the system has no conversion or refuses
// the name.
std::optional<std::string> idnToAscii(const std::string& ansiName);

} // namespace win
