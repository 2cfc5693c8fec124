// The output pane's MSAA object. What only the pane knows (role, state, name,
// value) it answers itself; where it sits, its parent and hit testing come
// from the system's standard object for the same window.
#include "pane/Accessible.h"

#include <objbase.h>
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

#include "core/text.h"
#include "core/utf8.h"
#include "win/AnsiText.h"
#include "win/SystemLibrary.h"

namespace ui::memo {
namespace {

#define OLEACC_FUNCTIONS(X) X(LresultFromObject) X(CreateStdAccessibleObject)
WIN_FUNCTION_TABLE(OleaccFunctions, OLEACC_FUNCTIONS);
#define OLEAUT_FUNCTIONS(X) X(SysAllocStringLen)
WIN_FUNCTION_TABLE(OleautFunctions, OLEAUT_FUNCTIONS);
#define OLE32_FUNCTIONS(X) X(CoInitializeEx)
WIN_FUNCTION_TABLE(Ole32Functions, OLE32_FUNCTIONS);

struct Libraries {
    OleaccFunctions oleacc;
    OleautFunctions oleaut;
};

// Loaded once, on the pane's thread, when the first client asks; none when the
// system lacks them, and the default answer stands.
const Libraries* libraries() {
    // The outcome is kept either way: after one failure every later call returns nullptr without
    // trying again.
    static const std::optional<Libraries> loaded = []() -> std::optional<Libraries> {
        if (!startCom()) return std::nullopt;
        try {
            return Libraries{win::loadTable<OleaccFunctions>("oleacc.dll"),
                             win::loadTable<OleautFunctions>("oleaut32.dll")};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }();
    return loaded ? &*loaded : nullptr;
}

constexpr wchar_t paneName[] = L"Output";

// Copies unit by unit, which is enough because wchar_t is 16 bits on Windows; surrogate pairs pass
// through unchanged.
std::wstring ansiText(std::string_view bytes) {
    const std::u16string text = win::ansiToUtf16(bytes);
    return std::wstring(text.begin(), text.end());
}

// The pane has no child elements, so CHILDID_SELF is the one id its own answers accept; the others
// get E_INVALIDARG.
bool isSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

} // namespace

bool startCom() {
    static const bool started = [] {
        try {
            // A window thread's apartment is single-threaded; it stays for the run.
            const HRESULT hr = win::loadTable<Ole32Functions>("ole32.dll")
                                   .CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // S_FALSE (already started on this thread) counts as success, and RPC_E_CHANGED_MODE
            // means COM is running here in the other mode, which is still usable.
            return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
        } catch (const std::exception&) {
            return false;
        }
    }();
    return started;
}

std::wstring shownText(std::string_view line, std::size_t from, std::size_t to) {
    const bool utf8 = core::showsAsUtf8(line); // decided by the whole line, as it is drawn
    // string_view::substr throws when its start lies past the end, so from is capped first; a from
    // beyond the line gives an empty part.
    line = line.substr(std::min(from, line.size()));
    // The front is already cut off, so to is turned into a length. For "abcdef" with from 2 and to
    // 5, "cdef" remains and 3 bytes of it are kept: "cde". A to before from means the rest of the
    // line.
    line = line.substr(0, to == std::string_view::npos || to < from ? line.size() : to - from);
    if (utf8) {
        const std::u16string units = core::utf8ToUtf16(line);
        std::wstring out(units.begin(), units.end());
        // The placeholder is a byte of the ANSI code page, so it is converted before it replaces a
        // UTF-16 unit. The NULs are replaced after decoding here, and before it in the ANSI branch
        // below.
        const std::wstring placeholder = ansiText({&core::nulPlaceholder, 1});
        for (wchar_t& c : out)
            if (c == L'\0' && !placeholder.empty()) c = placeholder[0];
        return out;
    }
    std::string bytes(line);
    for (char& c : bytes)
        if (c == '\0') c = core::nulPlaceholder;
    return ansiText(bytes);
}

// Lives by its reference count, apart from the window. While source_ is set it answers from the
// pane; once detach() clears it, the methods that need the pane return CO_E_OBJNOTCONNECTED.
// Output arguments are cleared before that check, so a caller never reads a stale value after a
// failure.
class PaneAccessible final : public IAccessible {
  public:
    PaneAccessible(const AccessibleSource& source, const Libraries& libs)
        : source_(&source), libs_(libs) {}

    // Runs when the window goes and again from the last Release(); the second run finds both
    // pointers null and does nothing. The standard object is let go here too, since it describes
    // the same window.
    void detach() {
        source_ = nullptr;
        if (standard_) standard_->Release();
        standard_ = nullptr;
    }

    // ---- IUnknown, IDispatch ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // One pointer serves all three interfaces, because IAccessible derives from IDispatch and
        // that from IUnknown in a single line. COM also needs the same IUnknown pointer on every
        // query to recognise the object.
        if (iid != __uuidof(IUnknown) && iid != __uuidof(IDispatch) && iid != __uuidof(IAccessible))
            return E_NOINTERFACE;
        *out = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    // A plain counter is enough because calls from other threads are marshalled to the pane's
    // thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied out first: after delete this, refs_ can no longer be read.
        const ULONG left = --refs_;
        if (left == 0) {
            detach();
            delete this;
        }
        return left;
    }
    // No type information is offered, so callers use the IAccessible methods directly; late
    // binding through Invoke is refused below.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // ---- what the pane answers itself ----
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        if (!source_) return CO_E_OBJNOTCONNECTED;
        if (!isSelf(child)) return E_INVALIDARG;
        return string(paneName, name);
    }
    // The line at the caret, as an edit control's reader speaks the line it is on.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        if (!source_) return CO_E_OBJNOTCONNECTED;
        if (!isSelf(child)) return E_INVALIDARG;
        // Building the line's text can throw, and a C++ exception must not cross a COM call, so it
        // is turned into a failure code.
        try {
            return string(source_->caretLineShown(), value);
        } catch (const std::exception&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        role->vt = VT_EMPTY;
        if (!source_) return CO_E_OBJNOTCONNECTED;
        if (!isSelf(child)) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_TEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        state->vt = VT_EMPTY;
        if (!source_) return CO_E_OBJNOTCONNECTED;
        if (!isSelf(child)) return E_INVALIDARG;
        // Focus and visibility are read from the window on each call, so no state has to be kept
        // in step here. GetFocus() sees only the calling thread's windows, which is right because
        // the call arrives on the pane's thread.
        HWND hwnd = source_->window();
        LONG bits = STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE;
        if (GetFocus() == hwnd) bits |= STATE_SYSTEM_FOCUSED;
        if (!IsWindowVisible(hwnd)) bits |= STATE_SYSTEM_INVISIBLE;
        state->vt = VT_I4;
        state->lVal = bits;
        return S_OK;
    }
    // Zero children goes together with get_accChild, which refuses every id while the pane is
    // there.
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return source_ ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        if (!child) return E_POINTER;
        *child = nullptr;
        return source_ ? E_INVALIDARG : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override {
        return nothing(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override {
        return nothing(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        // The topic pointer may be null and is cleared on its own; the file pointer is checked in
        // nothing().
        if (topic) *topic = 0;
        return nothing(child, file);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
        return nothing(child, out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override {
        return source_ ? DISP_E_MEMBERNOTFOUND : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // ---- what the window's standard object knows as well ----
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        // The standard object is made on first use. The methods in this group hand the call on
        // unchanged, and report a lost connection when there is no such object.
        IAccessible* s = standard();
        return s ? s->get_accParent(parent) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        IAccessible* s = standard();
        return s ? s->get_accKeyboardShortcut(child, out) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        IAccessible* s = standard();
        return s ? s->get_accFocus(out) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        return source_ ? S_FALSE : CO_E_OBJNOTCONNECTED; // no selectable children
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        IAccessible* s = standard();
        return s ? s->accSelect(flags, child) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h,
                                          VARIANT child) override {
        IAccessible* s = standard();
        return s ? s->accLocation(x, y, w, h, child) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        end->vt = VT_EMPTY;
        IAccessible* s = standard();
        return s ? s->accNavigate(dir, start, end) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
        if (!out) return E_POINTER;
        out->vt = VT_EMPTY;
        IAccessible* s = standard();
        return s ? s->accHitTest(x, y, out) : CO_E_OBJNOTCONNECTED;
    }

  private:
    // Private, so the object can be destroyed only through Release(); a client may still hold it
    // when the host lets go.
    ~PaneAccessible() = default;

    // The caller owns the returned BSTR and frees it with SysFreeString. The length is passed
    // along because a string_view need not end in a NUL.
    HRESULT string(std::wstring_view s, BSTR* out) const {
        *out = libs_.oleaut.SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // The shared answer for properties the pane does not have: S_FALSE with a null string tells
    // the client there is no value, as opposed to an error.
    HRESULT nothing(VARIANT child, BSTR* out) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!source_) return CO_E_OBJNOTCONNECTED;
        return isSelf(child) ? S_FALSE : E_INVALIDARG;
    }
    // Created once and kept until detach(). If creation leaves the pointer null, the caller
    // reports a lost connection and the next call tries again.
    IAccessible* standard() {
        if (!source_) return nullptr;
        if (!standard_)
            libs_.oleacc.CreateStdAccessibleObject(source_->window(), OBJID_CLIENT,
                                                   __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&standard_));
        return standard_;
    }

    ULONG refs_ = 1; // the host's reference
    const AccessibleSource* source_;
    // Refers to the static table in libraries(), not to anything of the window, so it still holds
    // for an object that outlives the pane.
    const Libraries& libs_;
    IAccessible* standard_ = nullptr;
};

AccessibleHost::~AccessibleHost() {
    detach();
}

bool AccessibleHost::getObject(WPARAM wp, LPARAM lp, LRESULT& result) {
    // OBJID_CLIENT is the 32-bit value -4. In a 64-bit process the parameter may arrive without
    // sign extension, as 0xFFFFFFFC, so only its low 32 bits are compared.
    if (static_cast<LONG>(lp) != OBJID_CLIENT) return false;
    const Libraries* libs = libraries();
    if (!libs) return false;
    // Made once and reused, so every client of this pane shares one object.
    if (!object_) object_ = new PaneAccessible(source_, *libs);
    // LresultFromObject takes its own reference for the client, and the host keeps its own. A
    // failure code also goes back as the answer to the message.
    result = libs->oleacc.LresultFromObject(__uuidof(IAccessible), wp, object_);
    return true;
}

// Clients may hold the object longer than the window lives; from now on it
// answers that it is gone instead of reading a pane that is no more.
void AccessibleHost::detach() {
    if (!object_) return;
    // Detach comes before Release, because Release may delete the object. If a client still holds
    // it, it lives on without its source.
    object_->detach();
    object_->Release();
    object_ = nullptr;
}

} // namespace ui::memo
