// Prints one JSON line of a process's resource counts for the soak test:
//   counters <pid>
// Wine answers GetProcessHandleCount and GetGuiResources with 0, so handles
// are counted in the system handle list (NtQuerySystemInformation, class 16)
// and windows by enumeration, top-level, children and message-only alike.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct HandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

struct HandleList {
    ULONG count;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

long countHandles(DWORD pid) {
    auto query = reinterpret_cast<QuerySystemInformation>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<char> buffer(1 << 20);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
            long n = 0;
            for (ULONG i = 0; i < list->count; ++i)
                if (list->entries[i].ownerPid == pid) ++n;
            return n;
        }
        buffer.resize(buffer.size() * 2 > needed ? buffer.size() * 2 : needed + 4096);
    }
    return -1;
}

struct WindowCount {
    DWORD pid;
    long count = 0;
};

void countTree(HWND h, WindowCount& c) {
    ++c.count;
    for (HWND child = GetWindow(h, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        countTree(child, c);
}

BOOL CALLBACK countTopLevel(HWND h, LPARAM lp) {
    auto& c = *reinterpret_cast<WindowCount*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == c.pid) countTree(h, c);
    return TRUE;
}

long countWindows(DWORD pid) {
    WindowCount c{pid};
    EnumWindows(countTopLevel, reinterpret_cast<LPARAM>(&c));
    for (HWND h = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
         h = FindWindowExA(HWND_MESSAGE, h, nullptr, nullptr))
        countTopLevel(h, reinterpret_cast<LPARAM>(&c));
    return c.count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const DWORD pid = std::strtoul(argv[1], nullptr, 0);
    std::printf("{\"handles\":%ld,\"windows\":%ld}\n", countHandles(pid), countWindows(pid));
    return 0;
}
