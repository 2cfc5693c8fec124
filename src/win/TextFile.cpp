#include "win/TextFile.h"

#include <windows.h>

#include <cwchar>

#include "core/io_errors.h"
#include "core/saved_file.h"
#include "win/Handles.h"

namespace win {

EInOutError::EInOutError(unsigned long code)
    : std::runtime_error(core::ioErrorMessage(code)), ErrorCode(code) {}

namespace {

[[noreturn]] void throwLastError() {
    throw EInOutError(GetLastError());
}

// Closing is part of a successful save: a close that fails is an error.
void close(win::File& file) {
    if (!CloseHandle(file.release())) throwLastError();
}

// The new content's file beside the target; removed unless it has become the target.
class TempFile {
  public:
    explicit TempFile(const std::wstring& folder) {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            wchar_t name[64];
            std::swprintf(name, sizeof name / sizeof *name, L"~mrv%lx-%lx-%x.tmp",
                          GetCurrentProcessId(), GetTickCount(), ++counter);
            path_ = folder + name;
            file_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
            if (file_) return;
            DWORD code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) throw EInOutError(code);
        }
        throw EInOutError(ERROR_FILE_EXISTS);
    }
    ~TempFile() {
        file_.reset();
        if (!kept_) DeleteFileW(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    win::File& file() { return file_; }

    // Replaces the target in one step; the old file stays as it was until then.
    void replace(const std::wstring& target) {
        if (!MoveFileExW(path_.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            throwLastError();
        kept_ = true;
    }

  private:
    std::wstring path_;
    win::File file_;
    bool kept_ = false;
};

// The folder part of a path, separator included ("" for a bare name, "C:" for "C:x").
std::wstring folderOf(const std::wstring& path) {
    auto cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// A file the user may not overwrite must not be replaced by the move either
// (Wine lets MoveFileEx replace a read-only file; Windows does not).
void checkReplaceable(const std::wstring& target) {
    DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return; // a new file, or an error the create reports
    if (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
        throw EInOutError(ERROR_ACCESS_DENIED);
}

void writeAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        DWORD part = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        if (!WriteFile(file, data, part, &written, nullptr)) throwLastError();
        if (written == 0) throw EInOutError(ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
}

} // namespace

void SaveLinesToFile(const std::wstring& path, const core::LineStore& lines) {
    checkReplaceable(path);
    TempFile temp(folderOf(path));
    HANDLE h = temp.file().get();
    core::writeSavedLines(lines,
                          [h](const char* data, std::size_t size) { writeAll(h, data, size); });
    if (!FlushFileBuffers(h)) throwLastError();
    close(temp.file());
    temp.replace(path);
}

} // namespace win
