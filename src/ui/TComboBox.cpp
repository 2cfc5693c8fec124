#include "ui/TComboBox.h"

#include <commctrl.h>

#include <vector>

#include "ui/TForm.h"

namespace ui {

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
    HWND edit = GetComboBoxInfo(handle_, &info) ? info.hwndItem : nullptr;
    if (!edit) edit = FindWindowExA(handle_, nullptr, "Edit", nullptr);
    if (edit) edit_.Take(edit);
}

LRESULT TComboBox::Edit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE: {
        // Enter must reach the key handler, not the dialog navigation.
        LRESULT code = DefaultProc(msg, wParam, lParam);
        if (wParam == VK_RETURN) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_CHAR:
        if (box_.OnKeyPress) {
            char key = static_cast<char>(wParam);
            box_.OnKeyPress(&box_, key);
            if (key == 0) return 0;
            wParam = static_cast<unsigned char>(key);
        }
        break;
    case WM_LBUTTONDBLCLK:
        // The first click of the pair may have come while the box was disabled
        // (during a lookup); the edit takes the focus only on a single click.
        if (GetFocus() != handle_) ::SetFocus(handle_);
        break;
    default:
        break;
    }
    return DefaultProc(msg, wParam, lParam);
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
