#include "ui/TApplication.h"

#include <commctrl.h>

#include "win/AnsiText.h"
#include "win/Dispatch.h"
#include "win/SystemLibrary.h"

#define COMCTL32_FUNCTIONS(X) X(InitCommonControls)

namespace ui {
namespace {
WIN_FUNCTION_TABLE(CommonControlsFunctions, COMCTL32_FUNCTIONS);
}

TApplication Application;

std::wstring TitleFromFileName(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L"\\/:") + 1);
    if (auto dot = name.rfind(L'.'); dot != std::wstring::npos) name.erase(dot);
    if (name.size() > 1) CharLowerBuffW(&name[1], static_cast<DWORD>(name.size() - 1));
    return name;
}

// Wide, and as long as it is: the ANSI answer turns a name outside the code
// page into question marks.
static std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) return path.substr(0, n);
        path.resize(path.size() * 2);
    }
}

void TApplication::Initialize() {
    title_ = TitleFromFileName(programPath());
    win::setErrorReport([this](const std::string& message) { ShowException(message); });
    InitializeThemedControlsOnXp();
}

void TApplication::InitializeThemedControlsOnXp() {
    // The manifest asks for common controls 6; Windows XP shows its controls
    // only after the library has been initialised, later systems on their own.
    // Loaded here rather than linked, so other systems do not pay for it.
    // GetTickCount64 came with Vista: its presence says this is not XP.
    if (win::functionOfLoaded("KERNEL32.DLL", "GetTickCount64")) return;
    // Kept loaded: the classes it registers are used for the rest of the run.
    HMODULE comctl = win::loadSystemLibrary("COMCTL32.DLL").release();
    CommonControlsFunctions functions;
    if (comctl && !functions.resolve(comctl)) functions.InitCommonControls();
}

void TApplication::ShowException(const std::string& message) {
    ShowMessage(nullptr, win::ansiToUtf16(message), MB_ICONSTOP);
}

void TApplication::ShowMessage(HWND owner, std::u16string_view text, UINT icon) {
    if (!owner) owner = GetActiveWindow();
    if (!owner && mainForm_) owner = mainForm_->Handle();
    const std::u16string shown(text);
    MessageBoxW(owner, reinterpret_cast<const wchar_t*>(shown.c_str()), title_.c_str(),
                MB_OK | icon);
}

// The show state a shortcut or "start /min" asks for; any state that would
// leave the window hidden opens it normally.
static int startupShowState() {
    STARTUPINFOA info{};
    info.cb = sizeof info;
    GetStartupInfoA(&info);
    if (!(info.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
    switch (info.wShowWindow) {
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_MINIMIZE:
    case SW_SHOWMAXIMIZED:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        return info.wShowWindow;
    default:
        return SW_SHOWNORMAL;
    }
}

void TApplication::Run() {
    if (mainForm_) win::guarded([this] { mainForm_->Show(startupShowState()); });
    // Wide: a character typed into a wide window (the Find dialog) would be
    // turned into the ANSI code page and back on the way, and lost when that
    // has no place for it. Windows of ANSI classes still get ANSI messages.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (modelessDialog_ && root == modelessDialog_ && IsDialogMessageW(root, &msg)) continue;
        TForm* form = root ? TForm::FromRoot(root) : nullptr;
        if (form && form->PreviewKey(msg)) continue;
        // Tab, the arrow keys, Enter and Esc work in every form as in a dialog.
        if (form && IsDialogMessageW(root, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Freed in reverse: the other forms before the main one.
    while (!forms_.empty())
        forms_.pop_back();
    mainForm_ = nullptr;
}

} // namespace ui
