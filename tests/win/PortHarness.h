#pragma once
// Drives a TIPPort from a test: a message loop with a deadline, and a log of its
// notifications in the order they came.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "net/TIPPort.h"

namespace testing_net {

// Runs the message loop until done() or timeoutMs; false on timeout.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
void pumpFor(DWORD ms);

// Records every notification as one line of text, e.g. "data a 1", "error 10054 ...".
struct PortLog {
    explicit PortLog(net::TIPPort& port);
    std::vector<std::string> events;
    bool finished = false; // disconnected, or the connection attempt failed
    bool waitFinished(DWORD timeoutMs = 5000);
};

} // namespace testing_net
