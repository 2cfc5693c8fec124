#include "ui/TPanel.h"

#include "ui/TForm.h"

namespace ui {

namespace {
TBevel parseBevel(const std::string& text, TBevel fallback) {
    if (text == "none") return bvNone;
    if (text == "lowered") return bvLowered;
    if (text == "raised") return bvRaised;
    return fallback;
}

void drawBevel(HDC dc, RECT& r, TBevel bevel) {
    if (bevel == bvNone) return;
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    HBRUSH dark = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH topLeft = bevel == bvRaised ? light : dark;
    HBRUSH bottomRight = bevel == bvRaised ? dark : light;
    RECT edge{r.left, r.top, r.right, r.top + 1};
    FillRect(dc, &edge, topLeft);
    edge = {r.left, r.top, r.left + 1, r.bottom};
    FillRect(dc, &edge, topLeft);
    edge = {r.left, r.bottom - 1, r.right, r.bottom};
    FillRect(dc, &edge, bottomRight);
    edge = {r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &edge, bottomRight);
    InflateRect(&r, -1, -1);
}
} // namespace

void TPanel::Load(const core::LayoutSection& section, TForm& owner) {
    bevelOuter_ = parseBevel(section.text("bevelOuter"), bvRaised);
    bevelInner_ = parseBevel(section.text("bevelInner"), bvNone);
    TControl::Load(section, owner);
}

int TPanel::ClientInset() const {
    return (bevelOuter_ != bvNone ? 1 : 0) + (bevelInner_ != bvNone ? 1 : 0);
}

void TPanel::CreateHandle() {
    RegisterOwnClass(ClassName, CS_HREDRAW | CS_VREDRAW);
    Attach(CreateOwnWindow(WS_EX_CONTROLPARENT, ClassName, "", baseStyle() | WS_CLIPCHILDREN,
                           boundsRect(), parentHandle(), id_));
}

void TPanel::paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    drawBevel(dc, r, bevelOuter_);
    drawBevel(dc, r, bevelInner_);
}

LRESULT TPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) return win::Paint(handle_, [this](HDC dc, const RECT&) { paint(dc); });
    return TWinControl::WndProc(msg, wParam, lParam);
}

} // namespace ui
