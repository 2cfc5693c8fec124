#pragma once
// What the benchmark helper needs to drive another Wine process's window as a
// user would: launch it, find its windows, click and type, and ask it things
// with a bounded wait so a stalled program shows up as a figure, not a hang.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace bench {

// QueryPerformanceCounter ticks; under Wine these are CLOCK_MONOTONIC_RAW in
// 100 ns units, so the runner can put them on its own time line.
long long now();
double msBetween(long long from, long long to);

class Process {
  public:
    explicit Process(const std::string& exe);
    ~Process(); // ends the program if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    DWORD Id() const { return info_.dwProcessId; }
    bool Started() const { return info_.hProcess != nullptr; }
    // WM_CLOSE to `window`, then waits; ends the process only if it hangs.
    void Close(HWND window);
    void Kill();

  private:
    PROCESS_INFORMATION info_{};
};

HWND findTopWindow(DWORD processId, const char* className);
HWND findChildById(HWND parent, int id);
std::string className(HWND window);
std::vector<HWND> childWindows(HWND window); // every descendant
// The window and every visible child have been painted since they last changed.
bool fullyPainted(HWND window);
bool hasUpdateRegion(HWND window);

std::optional<LRESULT> ask(HWND window, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0,
                           UINT timeoutMs = 10000);
std::string windowText(HWND window);

void clickCentre(HWND window, bool right = false);
void typeDigits(const std::string& digits);
void pressKey(WORD virtualKey);

} // namespace bench
