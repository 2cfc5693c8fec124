#include "win/SystemLibrary.h"

#include <stdexcept>
#include <string>

namespace win {

// The one place a library is loaded: by full path in the system folder.
Module loadSystemLibrary(const char* fileName) {
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Module();
    std::string path(folder, length);
    if (path.back() != '\\') path += '\\';
    path += fileName;
    return Module(LoadLibraryA(path.c_str()));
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
