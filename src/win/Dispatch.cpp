#include "win/Dispatch.h"

#include <windows.h>

namespace win {
namespace {
std::function<void(const std::string&)>& errorReport() {
    static std::function<void(const std::string&)> report;
    return report;
}
} // namespace

void setErrorReport(std::function<void(const std::string& message)> report) {
    errorReport() = std::move(report);
}

void reportError(const std::string& message) noexcept {
    try {
        if (errorReport()) {
            errorReport()(message);
            return;
        }
    } catch (...) {
        // The report itself failed; fall back to the plain box below.
    }
    MessageBoxA(nullptr, message.c_str(), "Error", MB_OK | MB_ICONSTOP);
}

} // namespace win
