#include "win/SystemLibrary.h"

#include <stdexcept>
#include <string>

namespace win {

namespace {
// Looked up, not linked: SetDefaultDllDirectories (and the LOAD_LIBRARY_SEARCH_
// flags with it) came with Windows 8 and an update for 7; SetDllDirectoryA
// with XP SP1.
bool hasSearchFlags() {
    static const bool has = functionOfLoaded("KERNEL32.DLL", "SetDefaultDllDirectories") != nullptr;
    return has;
}
} // namespace

void restrictDllSearchToSystemFolder() {
    if (auto setDefault = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(reinterpret_cast<void (*)()>(
            functionOfLoaded("KERNEL32.DLL", "SetDefaultDllDirectories"))))
        if (setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    if (auto setDirectory = reinterpret_cast<BOOL(WINAPI*)(LPCSTR)>(
            reinterpret_cast<void (*)()>(functionOfLoaded("KERNEL32.DLL", "SetDllDirectoryA"))))
        setDirectory("");
}

// The one place a library is loaded: by full path in the system folder.
// Wide: a system folder named outside the ANSI code page would otherwise
// reach LoadLibraryEx with question marks in it.
Module loadSystemLibrary(const char* fileName) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Module();
    std::wstring path(folder, length);
    if (path.back() != L'\\') path += L'\\';
    // Our library names are ASCII.
    for (const char* c = fileName; *c; ++c)
        path += static_cast<wchar_t>(*c);
    // With a full path the flag only steers where the DLL's own imports come from.
    return Module(LoadLibraryExW(path.c_str(), nullptr,
                                 hasSearchFlags() ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                                  : LOAD_WITH_ALTERED_SEARCH_PATH));
}

const char* resolveFunctions(HMODULE module, std::initializer_list<FunctionSlot> slots) {
    const char* missing = nullptr;
    for (const FunctionSlot& s : slots) {
        FARPROC proc = GetProcAddress(module, s.name);
        s.assign(s.slot, proc);
        if (!proc && !missing) missing = s.name;
    }
    return missing;
}

HMODULE loadForRun(const char* fileName) {
    HMODULE module = loadSystemLibrary(fileName).release();
    if (!module) throw std::runtime_error(std::string("Cannot load ") + fileName);
    return module;
}

void throwMissing(const char* function, const char* fileName) {
    throw std::runtime_error(std::string("Cannot find ") + function + " in " + fileName);
}

FARPROC functionOfLoaded(const char* moduleName, const char* name) {
    HMODULE module = GetModuleHandleA(moduleName);
    return module ? GetProcAddress(module, name) : nullptr;
}

} // namespace win
