/*
 * Ties windows to their C++ objects and routes messages through StdWndProc to the object's virtual
 * WndProc. The link has two sides: the window's user data holds the object pointer, and a
 * mutex-guarded set holds the objects now attached, so FromHandle can check a pointer before
 * following it. CreateOwnWindow's windows are attached during WM_NCCREATE, others by Attach or
 * Subclass; Detach, which WM_NCDESTROY also runs, ends the link.
 */
#include "win/Window.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "win/Dispatch.h"

namespace win {
namespace {
// The objects attached to a window now.
std::mutex attachedLock;
std::unordered_set<const Window*>& attached() {
    static std::unordered_set<const Window*> objects;
    return objects;
}
} // namespace

Window::~Window() {
    HWND hwnd = handle_;
    if (!hwnd || !IsWindow(hwnd) || FromHandle(hwnd) != this) return;
    // Read before Detach() clears original_. Detaching first also means that messages sent by
    // DestroyWindow find no object and go to DefWindowProc, so Destroyed() is not called from
    // here.
    const bool subclassed = original_ != nullptr;
    Detach();
    if (!subclassed) DestroyWindow(hwnd);
}

Window* Window::FromHandle(HWND hwnd) {
    auto* self = hwnd ? reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)) : nullptr;
    if (!self) return nullptr;
    std::lock_guard<std::mutex> lock(attachedLock);
    // The set is asked first: handle_ is read only from an object known to be attached, as the
    // user data alone could be a stale pointer.
    return attached().count(self) && self->handle_ == hwnd ? self : nullptr;
}

void Window::RegisterOwnClass(const WindowClass& c) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    if (GetClassInfoExA(instance, c.name, &wc)) return;
    wc.cbSize = sizeof wc;
    wc.style = c.style;
    wc.lpfnWndProc = &Window::StdWndProc;
    wc.hInstance = instance;
    wc.hCursor = c.cursor ? LoadCursorA(nullptr, c.cursor) : nullptr;
    wc.hbrBackground = c.background;
    wc.lpszClassName = c.name;
    if (c.withIcon) {
        wc.hIcon = LoadIconA(instance, "MAINICON");
        wc.hIconSm = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON),
                                                   GetSystemMetrics(SM_CYSMICON), 0));
    }
    // Another thread may register the name after the check above; that counts as success.
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error(std::string("Error registering window class ") + c.name);
}

HWND Window::CreateOwnWindow(DWORD exStyle, const char* className, const char* text, DWORD style,
                             const RECT& r, HWND parent, int id) {
    // The menu argument carries a child window's id. The last argument reaches StdWndProc as
    // lpCreateParams, so the object is attached before this call returns.
    return CreateWindowExA(exStyle, className, text, style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                           GetModuleHandleA(nullptr), this);
}

void Window::Attach(HWND hwnd) {
    {
        std::lock_guard<std::mutex> lock(attachedLock);
        attached().insert(this);
    }
    handle_ = hwnd;
    // Written last: until then FromHandle(hwnd) does not find this object.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Window::Subclass(HWND hwnd) {
    // Attached first, so StdWndProc finds the object as soon as it takes over.
    Attach(hwnd);
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::StdWndProc)));
}

void Window::Detach() {
    // A window already gone is left alone, but the object's own side is still cleared below, so a
    // second call does no harm.
    if (handle_ && IsWindow(handle_)) {
        if (original_)
            SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    }
    {
        std::lock_guard<std::mutex> lock(attachedLock);
        attached().erase(this);
    }
    original_ = nullptr;
    handle_ = nullptr;
}

LRESULT Window::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefaultProc(msg, wParam, lParam);
}

LRESULT Window::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return original_ ? CallWindowProcA(original_, handle_, msg, wParam, lParam)
                     : DefWindowProcA(handle_, msg, wParam, lParam);
}

LRESULT CALLBACK Window::StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (auto* self = static_cast<Window*>(cs->lpCreateParams)) self->Attach(hwnd);
    }
    Window* self = FromHandle(hwnd);
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Kept in a local because Detach() clears it. Nothing touches self after Destroyed(), so
        // an override may delete the object.
        const WNDPROC original = self->original_;
        self->Detach();
        self->Destroyed();
        return original ? CallWindowProcA(original, hwnd, msg, wParam, lParam)
                        : DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT result = 0;
    if (guarded([&] { result = self->WndProc(msg, wParam, lParam); })) return result;
    return self->original_ ? CallWindowProcA(self->original_, hwnd, msg, wParam, lParam) : 0;
}

} // namespace win
