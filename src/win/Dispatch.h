#pragma once
// No exception may cross a window procedure: where a message enters our code
// (the window procedure of win::Window, the component's notifications, the
// message loop) the handler runs through guarded(), and whatever escapes it
// goes to the application's error report.
#include <exception>
#include <functional>
#include <string>

namespace win {

// The application installs its standard error report here; without one a plain
// stop-icon message box is shown.
void setErrorReport(std::function<void(const std::string& message)> report);
void reportError(const std::string& message) noexcept;

// Runs the handler; false when it threw (the error has then been reported).
template <class F> bool guarded(F&& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        reportError(e.what());
    } catch (...) {
        reportError("Unknown exception");
    }
    return false;
}

} // namespace win
