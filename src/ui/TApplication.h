#pragma once
// The application object: its title, its forms (the first one made is the main
// window), the message loop, and the standard error report.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/TForm.h"

namespace ui {

class TApplication : public TObject {
  public:
    // Sets the title and installs the standard error report.
    void Initialize();
    // Makes a form of class T, owned by the application; the first is the main form.
    template <class T> void CreateForm(T*& reference) {
        auto form = std::make_unique<T>();
        reference = form.get();
        if (!mainForm_) mainForm_ = form.get();
        forms_.push_back(std::move(form));
    }
    // Shows the main form and runs the message loop until it is closed; then
    // frees every form.
    void Run();
    TForm* MainForm() const { return mainForm_; }
    // The program file's name without extension, every letter after the first in
    // lower case. UTF-16: the file may be named outside the ANSI code page.
    const std::wstring& Title() const { return title_; }
    // A message box with a stop icon, the message (in the ANSI code page) and
    // the title, owned by the active window.
    void ShowException(const std::string& message);
    // The one way a message is shown: a box with the title, the text (any
    // characters) and the icon (MB_ICON*), owned by `owner` (null: the active
    // window, else the main form).
    void ShowMessage(HWND owner, std::u16string_view text, UINT icon);
    // The modeless dialog open (Find), whose keys the message loop hands to
    // IsDialogMessage; null when none is.
    void SetModelessDialog(HWND dialog) { modelessDialog_ = dialog; }

  private:
    static void InitializeThemedControlsOnXp();
    std::wstring title_;
    TForm* mainForm_ = nullptr;
    HWND modelessDialog_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication Application;

// The title rule on its own, for a full path or a bare file name.
std::wstring TitleFromFileName(const std::wstring& path);

} // namespace ui
