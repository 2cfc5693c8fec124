#include "ui/TRadioGroup.h"

#include "ui/TForm.h"

namespace ui {

void TRadioGroup::Load(const core::LayoutSection& section, TForm& owner) {
    caption_ = section.text("caption");
    for (int i = 0;; ++i) {
        std::string key = "item" + std::to_string(i);
        auto text = section.get(key);
        if (!text) break;
        items_.push_back(*text);
        itemIds_.push_back(section.number(key + ".id"));
    }
    itemIndex_ = section.number("itemIndex", -1);
    TControl::Load(section, owner);
}

void TRadioGroup::CreateHandle() {
    RegisterOwnClass(ClassName);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    CreateOwnWindow(WS_EX_CONTROLPARENT, ClassName, caption_.c_str(), baseStyle() | WS_CLIPCHILDREN,
                    boundsRect(), parentHandle(), id_);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        buttons_.push_back(CreateWindowExA(0, "Button", items_[i].c_str(), style, 0, 0, 0, 0,
                                           handle_, reinterpret_cast<HMENU>(INT_PTR(itemIds_[i])),
                                           instance, nullptr));
    }
    Attach(handle_);
    arrangeButtons();
    SetItemIndex(itemIndex_);
}

void TRadioGroup::ApplyFont() {
    TControl::ApplyFont();
    for (HWND b : buttons_)
        SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(Font.Handle()), TRUE);
}

void TRadioGroup::arrangeButtons() {
    if (buttons_.empty()) return;
    // The buttons share the height under the caption evenly, one column.
    const int textHeight = Font.TextHeight();
    int count = static_cast<int>(buttons_.size());
    int space = height_ - textHeight - 5;
    int each = space / count;
    int top = textHeight + 1 + (space % count) / 2;
    for (int i = 0; i < count; ++i)
        MoveWindow(buttons_[static_cast<std::size_t>(i)], 8, top + i * each, width_ - 10, each,
                   TRUE);
}

void TRadioGroup::SetItemIndex(int index) {
    itemIndex_ = index;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        bool selected = static_cast<int>(i) == index;
        SendMessageA(buttons_[i], BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
        LONG_PTR style = GetWindowLongPtrA(buttons_[i], GWL_STYLE);
        style = selected ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP));
        SetWindowLongPtrA(buttons_[i], GWL_STYLE, style);
    }
    // With none selected the first button takes Tab, so the group stays reachable.
    if ((index < 0 || index >= Count()) && !buttons_.empty())
        SetWindowLongPtrA(buttons_[0], GWL_STYLE,
                          GetWindowLongPtrA(buttons_[0], GWL_STYLE) | WS_TABSTOP);
}

void TRadioGroup::paint(HDC dc) {
    win::Selected font(dc, Font.Handle());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT frame{0, tm.tmHeight / 2 - 1, width_, height_};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!caption_.empty()) {
        SIZE size{};
        GetTextExtentPoint32A(dc, caption_.c_str(), static_cast<int>(caption_.size()), &size);
        RECT text{8, 0, 8 + size.cx + 2, tm.tmHeight};
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(enabled_ ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        ExtTextOutA(dc, 9, 0, ETO_OPAQUE, &text, caption_.c_str(),
                    static_cast<UINT>(caption_.size()), nullptr);
    }
}

LRESULT TRadioGroup::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            for (std::size_t i = 0; i < buttons_.size(); ++i)
                if (buttons_[i] == reinterpret_cast<HWND>(lParam))
                    SetItemIndex(static_cast<int>(i));
            return 0;
        }
        break;
    case WM_PAINT:
        return win::Paint(handle_, [this](HDC dc, const RECT&) { paint(dc); });
    case WM_SIZE:
        arrangeButtons();
        break;
    default:
        break;
    }
    return TWinControl::WndProc(msg, wParam, lParam);
}

} // namespace ui
