/*
 * Joins code and text into what(), keeping both separately readable.
 */
#include "net/EIPPort.h"

namespace net {

EIPPort::EIPPort(int code, const std::string& text)
    : std::runtime_error(std::to_string(code) + ": " + text), code_(code), text_(text) {}

} // namespace net
