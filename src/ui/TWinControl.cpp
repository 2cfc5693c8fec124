#include "ui/TWinControl.h"

#include <algorithm>

namespace ui {

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::Realign() {
    if (aligning_ || !handle_) return;
    aligning_ = true;
    RECT area;
    GetClientRect(handle_, &area);
    InflateRect(&area, -ClientInset(), -ClientInset());
    // Edges first, in the order the controls were made; the client one takes the rest.
    for (TControl* c : controls_) {
        int width = area.right - area.left;
        if (c->Align() == alTop) {
            c->SetBounds(area.left, area.top, width, c->Height());
            area.top += c->Height();
        } else if (c->Align() == alBottom) {
            c->SetBounds(area.left, area.bottom - c->Height(), width, c->Height());
            area.bottom -= c->Height();
        }
    }
    for (TControl* c : controls_)
        if (c->Align() == alClient)
            c->SetBounds(area.left, area.top, area.right - area.left, area.bottom - area.top);
    aligning_ = false;
}

void TWinControl::SortTabOrder() {
    std::vector<TControl*> order = controls_;
    std::stable_sort(order.begin(), order.end(), [](TControl* a, TControl* b) {
        // Controls without a tab order keep their place after those with one.
        unsigned ka = static_cast<unsigned>(a->TabOrder());
        unsigned kb = static_cast<unsigned>(b->TabOrder());
        return ka < kb;
    });
    for (TControl* c : order)
        if (c->Handle())
            SetWindowPos(c->Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->SortTabOrder();
}

void TWinControl::SystemColorsChanged() {
    for (TControl* c : controls_)
        c->SystemColorsChanged();
}

bool TWinControl::HandleParentMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        if (TControl* c = FromHandle(reinterpret_cast<HWND>(lParam))) {
            if (c->Command(HIWORD(wParam))) {
                result = 0;
                return true;
            }
        }
        return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        if (TControl* c = FromHandle(reinterpret_cast<HWND>(lParam))) {
            if (HBRUSH brush = c->CtlColor(reinterpret_cast<HDC>(wParam))) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        }
        return false;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (TControl* c = item ? FromHandle(item->hwndItem) : nullptr) {
            c->DrawItem(*item);
            result = TRUE;
            return true;
        }
        return false;
    }
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            Realign();
            Resize();
        }
        result = 0;
        return true;
    default:
        return false;
    }
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleParentMessage(msg, wParam, lParam, result)) return result;
    return win::Window::WndProc(msg, wParam, lParam);
}

} // namespace ui
