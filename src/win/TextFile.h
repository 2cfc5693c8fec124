#pragma once
// Saving a text file safely: the new content is written beside the target and
// replaces it only once everything is written, so a failed save never destroys
// the file it was replacing. Errors throw EInOutError with the platform's I/O
// message (core::ioErrorMessage).
#include <stdexcept>
#include <string>

#include "core/line_store.h"

namespace win {

class EInOutError : public std::runtime_error {
  public:
    EInOutError(unsigned long code);
    unsigned long ErrorCode;
};

// Every line followed by CR LF, the last one too; buffered writes. The path is
// UTF-16, so a folder named outside the ANSI code page can be written to.
void SaveLinesToFile(const std::wstring& path, const core::LineStore& lines);

} // namespace win
