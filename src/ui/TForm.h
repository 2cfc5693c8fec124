#pragma once
// A top-level window laid out from a layout resource: it owns its components,
// scales the designed positions to the system font, centres itself when first
// shown, and gives its controls dialog-style keyboard navigation.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/layout_data.h"
#include "ui/TWinControl.h"

namespace ui {

enum TBorderStyle { bsSingle, bsDialog };

class TForm : public TWinControl {
  public:
    // Makes the (hidden) window from section `formName` of the layout.
    TForm(core::LayoutData layout, const std::string& formName);
    // A layout kept in the program as an RCDATA resource.
    static core::LayoutData LayoutResource(const char* resourceName);
    ~TForm() override;

    int ClientWidth() const;
    int ClientHeight() const;

    // Show makes the form visible and brings it to the front (`how` as for
    // ShowWindow: a form shown minimised stays so); Hide keeps it for a later
    // Show at the same place.
    void Show(int how = SW_SHOWNORMAL);
    void Hide();
    void BringToFront();
    // Closing the main form ends the run; any other form is hidden.
    void Close();

    std::function<void(TObject* Sender)> OnResize;
    // With KeyPreview, a key pressed anywhere in the form comes to OnKeyDown first,
    // even when no control has the focus; a handler that sets Key to 0 swallows it.
    bool KeyPreview = false;
    std::function<void(TObject* Sender, WORD& Key)> OnKeyDown;
    // For the message loop: true when OnKeyDown swallowed the key of msg.
    bool PreviewKey(const MSG& msg);

    // A designed length in this form's pixels. The layout was designed with MS
    // Sans Serif 8 at 96 DPI: text height 13, the alphabet 323 pixels wide.
    // Heights follow the font's height; widths its width too, where it is
    // wider (another face stands in at some DPIs), so that captions still fit.
    int ScaleY(int designed) const { return MulDiv(designed, textHeight_, 13); }
    int ScaleX(int designed) const {
        return std::max(ScaleY(designed), MulDiv(designed, alphabetWidth_, 323));
    }

    TComponent* FindComponent(const std::string& name) const;
    template <class T> T* FindControl(const std::string& name) const {
        return dynamic_cast<T*>(FindComponent(name));
    }

    // Makes the component of layout section `name`, owned by the form.
    template <class T> T* Add(const std::string& name) {
        const core::LayoutSection& section = layout_.section(name);
        auto component = std::make_unique<T>();
        T* raw = component.get();
        raw->Name = name;
        components_.push_back(std::move(component));
        sections_.push_back(&section);
        raw->Load(section, *this);
        return raw;
    }
    // Takes ownership of a component that has no layout (the connection, dialogs).
    template <class T> T* Own(std::unique_ptr<T> component) {
        T* raw = component.get();
        components_.push_back(std::move(component));
        sections_.push_back(nullptr);
        return raw;
    }
    // Once all components exist: links between them, tab order, alignment.
    void FinishLayout();

    void SetDefaultButton(int id) { defaultButtonId_ = id; }
    bool Showing() const;
    static TForm* FromRoot(HWND hwnd); // the form of a top-level window, or nullptr

  protected:
    void CreateHandle() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Resize() override;

  private:
    // New colours, theme or high-contrast mode: every control in them.
    void colorsChanged(UINT msg, WPARAM wParam, LPARAM lParam);
    void restoreFocus();
    void focusNext(HWND from, bool previous);
    void focusControl(HWND target);
    void centre();

    core::LayoutData layout_;
    const core::LayoutSection& section_;
    std::string caption_;
    int clientWidth_ = 0, clientHeight_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
    bool centred_ = false;
    bool shownOnce_ = false;
    int textHeight_ = 13;
    int alphabetWidth_ = 323;
    int defaultButtonId_ = 0;
    HWND savedFocus_ = nullptr;
    std::vector<std::unique_ptr<TObject>> components_;
    std::vector<const core::LayoutSection*> sections_;
};

} // namespace ui
