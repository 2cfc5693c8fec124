#include "core/io_errors.h"

namespace core {

std::string ioErrorMessage(unsigned long code) {
    switch (code) {
    case 2: // file not found
    case 3: // path not found
        return "File not found";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 39:  // handle disk full
    case 112: // disk full
        return "Disk full";
    case 123:
        return "Invalid filename";
    default:
        return "I/O error " + std::to_string(code);
    }
}

} // namespace core
