// Morvane: whois and finger lookups in one small window.
#include <windows.h>

#include <cstddef>

#include "About.h"
#include "Main.h"
#include "ui/TApplication.h"
#include "win/Dispatch.h"
#include "win/SystemLibrary.h"

// The load configuration's DependentLoadFlags: the DLLs that our static imports
// pull in come from the system folder too, before WinMain runs (Windows 10 1607
// and later). Size covers the fields up to SecurityCookie (64 bytes, the size
// older x86 loaders expect), not the SEH handler table: an empty table there
// would declare every exception handler in the exe invalid. This header calls
// the field Reserved1. GNU ld 2.40 does not point the PE header at the
// structure; cmake/fill_load_config.py does after the link.
static constexpr IMAGE_LOAD_CONFIG_DIRECTORY32 loadConfiguration() {
    IMAGE_LOAD_CONFIG_DIRECTORY32 config{};
    config.Size = offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerTable);
    config.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;
    return config;
}
extern "C" const IMAGE_LOAD_CONFIG_DIRECTORY32 _load_config_used = loadConfiguration();

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    win::restrictDllSearchToSystemFolder();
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
