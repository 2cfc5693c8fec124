#pragma once
// Owners for every Win32 handle the program holds, so each is given back on
// every path, an exception's included. Owners of a handle are move-only; the
// scoped ones (a DC borrowed from a window, an object selected into a DC, a
// paint, a lock) undo their one step where they were made and do not move.
#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace win {

// A handle and the call that gives it back. Traits: Handle, none(), close(h).
template <class Traits> class Unique {
  public:
    using Handle = typename Traits::Handle;

    Unique() = default;
    explicit Unique(Handle h) : h_(h) {}
    Unique(Unique&& other) noexcept : h_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Unique() { reset(); }

    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != Traits::none(); }
    Handle release() { return std::exchange(h_, Traits::none()); }
    void reset(Handle h = Traits::none()) {
        if (h_ != Traits::none()) Traits::close(h_);
        h_ = h;
    }

  private:
    Handle h_ = Traits::none();
};

// Traits for a handle whose "none" is null and which one call closes.
template <class H, void (*Close)(H)> struct NullableTraits {
    using Handle = H;
    static H none() { return nullptr; }
    static void close(H h) { Close(h); }
};

namespace closers {
inline void dc(HDC h) {
    DeleteDC(h);
}
template <class H> inline void gdiObject(H h) {
    DeleteObject(h);
}
inline void menu(HMENU h) {
    DestroyMenu(h);
}
inline void module(HMODULE h) {
    FreeLibrary(h);
}
inline void globalMemory(HGLOBAL h) {
    GlobalFree(h);
}
} // namespace closers

using DC = Unique<NullableTraits<HDC, &closers::dc>>; // CreateDC, CreateIC, CreateCompatibleDC
template <class H> using GdiObject = Unique<NullableTraits<H, &closers::gdiObject<H>>>;
using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;
using Menu = Unique<NullableTraits<HMENU, &closers::menu>>;
using Module = Unique<NullableTraits<HMODULE, &closers::module>>;
using GlobalMemory = Unique<NullableTraits<HGLOBAL, &closers::globalMemory>>;

// A font owned by all who hold it: the last one deletes it.
using SharedFont = std::shared_ptr<std::remove_pointer_t<HFONT>>;
inline SharedFont share(Font font) {
    return SharedFont(font.release(), &closers::gdiObject<HFONT>);
}

struct FileTraits {
    using Handle = HANDLE;
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { CloseHandle(h); }
};
using File = Unique<FileTraits>; // CreateFile: INVALID_HANDLE_VALUE is none

// A copy of the bytes in a new movable global block (as the common dialogs
// want); none when out of memory.
inline GlobalMemory globalCopy(const void* data, SIZE_T size) {
    GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, size));
    if (void* p = block ? GlobalLock(block.get()) : nullptr) {
        CopyMemory(p, data, size);
        GlobalUnlock(block.get());
    }
    return block;
}

// A window's DC (the screen's for nullptr), released at the end of the scope.
class WindowDC {
  public:
    explicit WindowDC(HWND hwnd = nullptr) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

  private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC and puts the previous one back.
class Selected {
  public:
    Selected(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc ? SelectObject(dc, object) : nullptr) {}
    ~Selected() {
        if (old_) SelectObject(dc_, old_);
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginPaint at construction, EndPaint at the end of the scope.
class PaintDC {
  public:
    explicit PaintDC(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~PaintDC() { EndPaint(hwnd_, &ps_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC get() const { return dc_; }
    const RECT& area() const { return ps_.rcPaint; }

  private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// A global block locked while in scope; get() is null for a null block.
template <class T> class GlobalLocked {
  public:
    explicit GlobalLocked(HGLOBAL h) : h_(h), p_(h ? static_cast<T*>(GlobalLock(h)) : nullptr) {}
    ~GlobalLocked() {
        if (p_) GlobalUnlock(h_);
    }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;
    T* get() const { return p_; }

  private:
    HGLOBAL h_;
    T* p_;
};

} // namespace win
