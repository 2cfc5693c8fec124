/*
 * Runs the calling thread's message loop until a condition holds or time runs out, and turns a
 * port's notifications into lines of text. waitFinished relies on both: the handlers set finished
 * while the loop dispatches messages.
 */
#include "PortHarness.h"

#include <algorithm>

namespace testing_net {

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return false;
        // Short slices: done() may turn true on another thread, with no message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(timeoutMs - elapsed, 10),
                                  QS_ALLINPUT);
        MSG msg;
        // done() is asked before each message, so those behind the one that fulfilled it stay
        // queued.
        while (!done() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

void pumpFor(DWORD ms) {
    pumpUntil([] { return false; }, ms);
}

// The handlers keep this, so the log must stay at its address while the port can still call them.
PortLog::PortLog(net::TIPPort& port) {
    port.OnConnected = [this](win::TObject*, int code, const std::string& text) {
        events.push_back("connected " + std::to_string(code) + " " + text);
        // A failed attempt ends here; after code 0 the end comes with OnDisconnected.
        if (code != 0) finished = true;
    };
    port.OnDataIn = [this](win::TObject*, const std::string& text, bool eol) {
        events.push_back("data " + text + (eol ? " 1" : " 0"));
    };
    port.OnError = [this](win::TObject*, int code, const std::string& text) {
        events.push_back("error " + std::to_string(code) + " " + text);
    };
    port.OnDisconnected = [this](win::TObject*, int code, const std::string& text) {
        events.push_back("disconnected " + std::to_string(code) + " " + text);
        finished = true;
    };
}

bool PortLog::waitFinished(DWORD timeoutMs) {
    const bool done = pumpUntil([this] { return finished; }, timeoutMs);
    finished = false; // ready for the next connection
    return done;
}

} // namespace testing_net
