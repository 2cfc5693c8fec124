#pragma once
// The message of a failed file operation, from the platform's error code
// (Windows error numbers: 2, 3 file/path not found, 4 too many open files,
// 5 access denied, 39/112 disk full, 123 invalid name).
#include <string>

namespace core {

std::string ioErrorMessage(unsigned long code);

} // namespace core
