#pragma once
// Answers every common dialog or message box our process shows while it is in
// scope: `prepare` may look at or fill in the first one, then a button is
// pressed (`button` on the first, IDYES on any later one, so an unexpected
// question is counted instead of hanging the test).
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class DialogWatch {
  public:
    explicit DialogWatch(int button, std::function<void(HWND)> prepare = {})
        : button_(button), prepare_(std::move(prepare)), thread_([this] { run(); }) {}
    ~DialogWatch() {
        stop_ = true;
        thread_.join();
    }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;
    bool seen() const { return count_ > 0; }
    int count() const { return count_; }

  private:
    struct Search {
        std::vector<HWND>* answered;
        HWND found = nullptr;
    };
    static BOOL CALLBACK find(HWND wnd, LPARAM param) {
        auto* search = reinterpret_cast<Search*>(param);
        DWORD pid = 0;
        GetWindowThreadProcessId(wnd, &pid);
        char cls[32] = {};
        GetClassNameA(wnd, cls, sizeof cls);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(wnd) || std::string(cls) != "#32770")
            return TRUE;
        for (HWND done : *search->answered)
            if (done == wnd) return TRUE;
        search->found = wnd;
        return FALSE;
    }
    void run() {
        std::vector<HWND> answered;
        while (!stop_) {
            Search search{&answered};
            EnumWindows(find, reinterpret_cast<LPARAM>(&search));
            if (HWND dialog = search.found) {
                answered.push_back(dialog);
                Sleep(300); // let the dialog finish setting itself up
                const bool first = count_ == 0;
                if (first && prepare_) prepare_(dialog);
                const int button = first ? button_ : IDYES;
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
                ++count_;
            }
            Sleep(50);
        }
    }
    int button_;
    std::function<void(HWND)> prepare_;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::thread thread_;
};
