#pragma once
// What a failed HTTPS request says in the pane: the transport's error codes
// (WinHTTP's, 12001 and up) and its certificate flags as short sentences.
#include <string>

namespace core {

// The certificate flags of a secure failure (0 when none were reported) say
// more than its code: untrusted authority, name mismatch, expired, revoked.
std::string httpErrorText(unsigned long code, unsigned long certificateFlags);

} // namespace core
