#pragma once
// An editable combo box (CBS_DROPDOWN) whose list only grows, by appending.
// Key presses of its edit field come to OnKeyPress first; a handler that sets
// Key to 0 swallows the key.
#include <functional>
#include <string>

#include "ui/TControl.h"

namespace ui {

class TComboBox;

class TComboItems {
  public:
    explicit TComboItems(TComboBox& box) : box_(box) {}
    void Add(const std::string& text);
    int Count() const;
    std::string Strings(int index) const;
    std::string operator[](int index) const { return Strings(index); }

  private:
    TComboBox& box_;
};

class TComboBox : public TControl {
  public:
    TComboBox() : Items(*this) {}

    TComboItems Items;
    std::string Text() const;
    void SetText(const std::string& text);

    std::function<void(TObject* Sender, char& Key)> OnKeyPress;

    void Load(const core::LayoutSection& section, TForm& owner) override;

  protected:
    void CreateHandle() override;

  private:
    // The box's edit field, subclassed so its keys reach OnKeyPress first.
    class Edit : public win::Window {
      public:
        explicit Edit(TComboBox& box) : box_(box) {}
        void Take(HWND hwnd) { Subclass(hwnd); }

      protected:
        LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

      private:
        TComboBox& box_;
    };
    void subclassEdit();

    int dropDownCount_ = 8;
    int itemHeight_ = 13;
    Edit edit_{*this}; // before the box's window goes, the edit is given back its procedure
};

} // namespace ui
