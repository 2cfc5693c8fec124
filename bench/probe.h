#pragma once
// The helper's small tools: JSON lines for the runner, medians, and polling
// with a deadline.
#include <windows.h>

#include <string>
#include <vector>

#include "target.h"

namespace bench {

class Json {
  public:
    Json& add(const char* key, double value);
    Json& add(const char* key, long long value);
    Json& add(const char* key, const std::string& value);
    void print() const;

  private:
    Json& raw(const char* key, const std::string& value);
    std::string body_;
};

// Prints {"error": why}; returns the exit code for a failed command.
int fail(const std::string& why);
double median(std::vector<double> v);

// Every millisecond unless MORVANE_BENCH_POLL_MS says otherwise (to see what
// the polling itself costs the program).
DWORD pollInterval();

// Polls until `ready` or `timeoutMs`; returns the tick it held, 0 on timeout.
template <class F> long long waitFor(F ready, double timeoutMs) {
    const long long start = now();
    for (;;) {
        if (ready()) return now();
        if (msBetween(start, now()) > timeoutMs) return 0;
        Sleep(pollInterval());
    }
}

template <class F> std::vector<double> timeEach(int times, F action) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const long long t = now();
        action(i);
        ms.push_back(msBetween(t, now()));
    }
    return ms;
}

} // namespace bench
