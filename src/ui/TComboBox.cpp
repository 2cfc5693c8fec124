#include "TComboBox.h"

#include <commctrl.h>

#include <vector>

#include "Dispatch.h"
#include "TForm.h"

namespace ui {

namespace {
const char* const ComboProp = "Morvane.TComboBox";
}

void TComboItems::Add(const std::string& text) {
    // CB_ADDSTRING appends: the box is unsorted.
    SendMessageA(box_.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int TComboItems::Count() const {
    return static_cast<int>(SendMessageA(box_.Handle(), CB_GETCOUNT, 0, 0));
}

std::string TComboItems::Strings(int index) const {
    LRESULT length = SendMessageA(box_.Handle(), CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR) return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    SendMessageA(box_.Handle(), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

TComboBox::~TComboBox() {
    if (edit_ && IsWindow(edit_) && editProc_) {
        SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
        RemovePropA(edit_, ComboProp);
    }
}

void TComboBox::Load(const core::LayoutSection& section, TForm& owner) {
    dropDownCount_ = section.number("dropDownCount", dropDownCount_);
    itemHeight_ = owner.ScaleY(section.number("itemHeight", itemHeight_));
    TControl::Load(section, owner);
}

void TComboBox::CreateHandle() {
    // The window's height includes the dropped-down list; the closed box takes
    // the height its font needs.
    int listHeight = height_ + dropDownCount_ * itemHeight_ + 2;
    DWORD style = baseStyle() | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
    Attach(CreateWindowExA(0, "ComboBox", "", style, left_, top_, width_, listHeight,
                           parentHandle(), reinterpret_cast<HMENU>(INT_PTR(id_)),
                           GetModuleHandleA(nullptr), nullptr));
    SendMessageA(handle_, CB_SETITEMHEIGHT, 0, itemHeight_);
    // Common controls 6 size the list by this count (30 unless told), not by
    // the window's height.
    SendMessageA(handle_, CB_SETMINVISIBLE, dropDownCount_, 0);
    readBoundsFromWindow();
    subclassEdit();
}

void TComboBox::subclassEdit() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    edit_ = GetComboBoxInfo(handle_, &info) ? info.hwndItem : nullptr;
    if (!edit_) edit_ = FindWindowExA(handle_, nullptr, "Edit", nullptr);
    if (!edit_) return;
    SetPropA(edit_, ComboProp, this);
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TComboBox::EditProc)));
}

LRESULT CALLBACK TComboBox::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<TComboBox*>(GetPropA(hwnd, ComboProp));
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    WNDPROC original = self->editProc_;
    switch (msg) {
    case WM_GETDLGCODE: {
        // Enter must reach the key handler, not the dialog navigation.
        LRESULT code = CallWindowProcA(original, hwnd, msg, wParam, lParam);
        if (wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR:
        if (self->OnKeyPress) {
            char key = static_cast<char>(wParam);
            guarded([&] { self->OnKeyPress(self, key); });
            if (key == 0) return 0;
            wParam = static_cast<unsigned char>(key);
        }
        break;
    case WM_LBUTTONDBLCLK:
        // The first click of the pair may have come while the box was disabled
        // (during a lookup); the edit takes the focus only on a single click.
        if (GetFocus() != hwnd) ::SetFocus(hwnd);
        break;
    case WM_NCDESTROY: {
        RemovePropA(hwnd, ComboProp);
        self->edit_ = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        break;
    }
    default:
        break;
    }
    return CallWindowProcA(original, hwnd, msg, wParam, lParam);
}

std::string TComboBox::Text() const {
    int length = GetWindowTextLengthA(handle_);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    int got = GetWindowTextA(handle_, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

void TComboBox::SetText(const std::string& text) {
    SetWindowTextA(handle_, text.c_str());
}

} // namespace ui
