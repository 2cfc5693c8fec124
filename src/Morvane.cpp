// Morvane: whois and finger lookups in one small window.
#include <windows.h>

#include "About.h"
#include "Main.h"
#include "ui/TApplication.h"
#include "win/Dispatch.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    ui::Application.Initialize();
    bool created = false;
    win::guarded([&] {
        ui::Application.CreateForm(InterForm);
        ui::Application.CreateForm(AboutBox);
        created = true;
    });
    // A window that could not be made has been reported; there is nothing to run.
    if (!created) return 1;
    ui::Application.Run();
    return 0;
}
