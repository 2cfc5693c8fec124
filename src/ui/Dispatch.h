#pragma once
// No exception may cross a window procedure: every handler runs through
// guarded(), and whatever escapes it goes to the application's error report.
#include <exception>
#include <functional>
#include <string>

namespace ui {

// The application installs its standard error report here; without one a plain
// stop-icon message box is shown.
void setErrorReport(std::function<void(const std::string& message)> report);
void reportError(const std::string& message) noexcept;

template <class F> void guarded(F&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(e.what());
    } catch (...) {
        reportError("Unknown exception");
    }
}

} // namespace ui
