#pragma once
// A small push button of its own window class "TSpeedButton": a glyph from a
// bitmap resource holding NumGlyphs images side by side (normal, disabled), its
// olive background drawn transparent. It never takes the focus and is no tab stop.
// A glyph drawn in one colour (a letter) takes the button-text colour where it
// would not stand out from the face, or when high contrast is on; a picture of
// several colours keeps them.
#include <functional>
#include <string>

#include "core/contrast.h"
#include "ui/TControl.h"
#include "win/Handles.h"

namespace ui {

class TSpeedButton : public TControl {
  public:
    static constexpr const char* ClassName = "TSpeedButton";
    static constexpr COLORREF TransparentColor = RGB(128, 128, 0);

    std::function<void(TObject* Sender)> OnClick;
    void Load(const core::LayoutSection& section, TForm& owner) override;
    void SystemColorsChanged() override;

  protected:
    void CreateHandle() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  private:
    void loadGlyph();
    void makeImages(); // glyph_ and mask_ from source_ for the current colours
    void makeTransparent(HBITMAP source);
    void paint(HDC dc);
    void setPressed(bool pressed);
    bool pointInside(LPARAM lParam) const;

    std::string glyphName_;
    int numGlyphs_ = 1;
    core::contrast::Glyph source_; // the resource's pixels, as loaded
    win::Bitmap glyph_;            // the olive turned black, once mask_ is made
    win::Bitmap mask_;             // monochrome: white where the glyph was olive
    bool tracking_ = false;        // the mouse went down on the button and is captured
    bool pressed_ = false;
};

} // namespace ui
