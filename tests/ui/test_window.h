#pragma once
// A top-level window hosting one MemoView, and helpers to drive it the way a
// user and the message loop would.
#include <windows.h>

#include <string>
#include <vector>

#include "pane/View.h"

namespace memo_test {

class TestWindow {
  public:
    explicit TestWindow(int width = 400, int height = 300);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND frame() const { return frame_; }
    HWND memo() const { return memo_.Handle(); }
    ui::MemoView& view() { return memo_; }

  private:
    HWND frame_ = nullptr;
    ui::MemoView memo_;
};

// Dispatches everything queued, paints included, until the queue is idle.
void pump();

// Holds the given keys down in this thread's key state while alive, so a sent
// WM_KEYDOWN sees Shift or Ctrl through GetKeyState as with a real keyboard.
class HeldKeys {
  public:
    explicit HeldKeys(const std::vector<int>& keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

  private:
    BYTE saved_[256];
};

void press(HWND hwnd, int key, const std::vector<int>& held = {});
std::string clipboardText();
LRESULT send(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
int firstVisible(HWND memo);
SCROLLINFO scrollInfo(HWND hwnd, int bar);

} // namespace memo_test
