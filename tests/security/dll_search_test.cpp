// The two DLL-loading defences one at a time, each in a process of its own (a
// DLL once loaded is found by name): a marker DLL lies beside this exe under
// the names loaded here (CMakeLists.txt copies it), and Wine prefers it
// (WINEDLLOVERRIDES name=n,b). In Morvane either defence hides a fault of the
// other; here each must hold alone.
#include <gtest/gtest.h>

#include <string>

#include "win/SystemLibrary.h"

namespace {

std::string folderOf(HMODULE module) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\'));
}

std::string systemFolder() {
    char path[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, n);
}

void expectFromSystemFolder(HMODULE module) {
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, folderOf(module).c_str(), -1,
                             systemFolder().c_str(), -1),
              CSTR_EQUAL)
        << folderOf(module) << " is not " << systemFolder();
}

TEST(DllSearch, SystemLibraryComesFromTheSystemFolderWithoutTheRestriction) {
    expectFromSystemFolder(win::loadSystemLibrary("WSOCK32.DLL").release());
}

TEST(DllSearch, AfterTheRestrictionABareNameComesFromTheSystemFolder) {
    win::restrictDllSearchToSystemFolder();
    expectFromSystemFolder(LoadLibraryA("DWMAPI.DLL"));
}

} // namespace
