#pragma once
// Texts of Winsock and name-service error codes, as the connection component reports them.
#include <string>

namespace core {

// The short text of a code ("Connection refused"), or "(no description available)".
const char* socketErrorText(int code);
// "[" code "] " short text "." e.g. "[10061] Connection refused."
std::string describeSocketError(int code);
// How many codes the table knows (50).
int socketErrorTableSize();

} // namespace core
