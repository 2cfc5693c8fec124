#pragma once
// The application object: its title, its forms (the first one made is the main
// window), the message loop, and the standard error report.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TForm.h"

namespace ui {

class TApplication : public TObject {
  public:
    // Sets the title and installs the standard error report.
    void Initialize();
    // Makes a form of class T, owned by the application; the first is the main
    // form, made at once. The others are made by Run, in order, once the main
    // window has painted, so it shows sooner; until then `reference` (which must
    // outlive Run, as the program's form pointers do) stays as it was.
    template <class T> void CreateForm(T*& reference) {
        auto make = [this, &reference] {
            auto form = std::make_unique<T>();
            reference = form.get();
            forms_.push_back(std::move(form));
        };
        if (mainForm_) {
            later_.push_back(make);
            return;
        }
        make();
        mainForm_ = forms_.back().get();
    }
    // Shows the main form, makes the other forms and runs the message loop
    // until the main form is closed; then frees every form. 1 when a form could
    // not be made (the error has been reported and there is nothing to run), else 0.
    int Run();
    TForm* MainForm() const { return mainForm_; }
    // The program file's name without extension, every letter after the first in
    // lower case.
    const std::string& Title() const { return title_; }
    // A message box with a stop icon, the message and the title, owned by the
    // active form.
    void ShowException(const std::string& message);

  private:
    static void InitializeThemedControlsOnXp();
    std::string title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<std::function<void()>> later_;
};

extern TApplication Application;

// The title rule on its own, for a full path or a bare file name.
std::string TitleFromFileName(const std::string& path);

} // namespace ui
