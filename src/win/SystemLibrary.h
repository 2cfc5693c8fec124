#pragma once
// Libraries loaded at run time, and their function tables. Every library comes
// from the system folder, never from beside the program or the PATH, so a DLL
// of the same name left in a downloads folder is never loaded into it.
//
// A table is written once, one line a function, from which both the member
// (typed from the system prototype, so the calling convention cannot be got
// wrong) and its name for GetProcAddress are made:
//
//   #define COMDLG32_FUNCTIONS(X) X(GetSaveFileNameW) X(PrintDlgA)
//   WIN_FUNCTION_TABLE(CommonDialogFunctions, COMDLG32_FUNCTIONS);
//   ... if (const char* missing = functions.resolve(module.get())) ...
#include <windows.h>

#include <initializer_list>

#include "win/Handles.h"

namespace win {

// Anything downloaded beside Morvane.exe, or lying in the current folder, must
// never be loaded into it (DLL planting). First thing at start: the current and
// the program's folder leave the DLL search where the system allows it
// (SetDefaultDllDirectories); on older systems at least the current folder goes.
void restrictDllSearchToSystemFolder();

// The library of that file name in the system folder, its own dependencies
// searched there too where the system knows how; none when it is absent or
// cannot be loaded.
Module loadSystemLibrary(const char* fileName);

// Where GetProcAddress's answer for one name goes, converted to its exact type.
struct FunctionSlot {
    const char* name;
    void* slot;
    void (*assign)(void* slot, FARPROC proc);
};

template <class F> FunctionSlot functionSlot(const char* name, F& slot) {
    // The detour through void(*)() keeps -Wcast-function-type quiet on purpose.
    return {name, &slot, [](void* s, FARPROC proc) {
                *static_cast<F*>(s) = reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
            }};
}

// Fills every slot (a missing function's with null); returns the first name
// the module lacks, or nullptr when it has them all.
const char* resolveFunctions(HMODULE module, std::initializer_list<FunctionSlot> slots);

// The library loaded for the rest of the run; throws std::runtime_error
// ("Cannot load NAME") when it cannot be.
HMODULE loadForRun(const char* fileName);
[[noreturn]] void throwMissing(const char* function, const char* fileName);

// A table of a library that stays loaded for the rest of the run; throws
// std::runtime_error naming the library or the first function it lacks.
template <class Table> Table loadTable(const char* fileName) {
    Table table;
    if (const char* missing = table.resolve(loadForRun(fileName))) throwMissing(missing, fileName);
    return table;
}

// A function of a library the process already has (kernel32), or null: to ask
// whether the system is recent enough for something.
FARPROC functionOfLoaded(const char* moduleName, const char* name);

} // namespace win

#define WIN_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
#define WIN_FUNCTION_SLOT(name) ::win::functionSlot(#name, table.name),
// A struct with one typed member per listed function and resolve(module), which
// fills them all and returns the first name missing (nullptr when none is).
#define WIN_FUNCTION_TABLE(Name, LIST)                                                             \
    struct Name {                                                                                  \
        LIST(WIN_FUNCTION_MEMBER)                                                                  \
        const char* resolve(HMODULE module) {                                                      \
            auto& table = *this;                                                                   \
            return ::win::resolveFunctions(module, {LIST(WIN_FUNCTION_SLOT)});                     \
        }                                                                                          \
    }
