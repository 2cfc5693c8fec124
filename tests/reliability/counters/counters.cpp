// Prints one JSON line of a process's resource counts for the soak test:
//   counters <pid>   ->  {"handles":N,"windows":N,"gdi":N}  (-1: not readable)
// Wine answers GetProcessHandleCount and GetGuiResources with 0, so handles
// are counted in the system handle list (NtQuerySystemInformation, class 16),
// GDI objects in the process's GDI table, and windows by enumeration,
// top-level, children and message-only alike.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "handle_list.h"

namespace {

long countHandles(DWORD pid) {
    return fixtures::handlesOwnedBy(pid);
}

// Wine keeps a process's GDI objects in a table whose address the process's
// PEB gives (GdiSharedHandleTable, as on Windows); an entry in use has a
// non-zero type. Stock objects are left out: they are never freed.
struct GdiEntry {
    unsigned long long object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    unsigned long long user;
};
constexpr std::size_t kGdiEntries = 0x10000;
constexpr USHORT kStockFlag = 0x80;

struct BasicInformation {
    LONG exitStatus;
    PVOID peb;
    ULONG_PTR affinity;
    LONG basePriority;
    ULONG_PTR pid;
    ULONG_PTR parentPid;
};

using QueryProcess = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);

template <typename T> bool readAt(HANDLE p, const void* at, T& value) {
    SIZE_T got = 0;
    return ReadProcessMemory(p, at, &value, sizeof value, &got) && got == sizeof value;
}

// The GDI table's address, from the process's PEB. Under WoW64 Wine fills it in
// the process's 64-bit PEB only, which it keeps in the page below the 32-bit
// one; that page is taken for the 64-bit PEB only when its image base agrees.
PVOID gdiTable(HANDLE p, char* peb32) {
    constexpr std::size_t kTable32 = 0x94, kImage32 = 0x08; // PEB32 offsets
    constexpr std::size_t kTable64 = 0xF8, kImage64 = 0x10; // PEB64 offsets
    ULONG table32 = 0, image32 = 0;
    if (!readAt(p, peb32 + kTable32, table32) || !readAt(p, peb32 + kImage32, image32)) return nullptr;
    if (table32) return reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(table32));
    char* peb64 = peb32 - 0x1000;
    unsigned long long table64 = 0, image64 = 0;
    if (!readAt(p, peb64 + kImage64, image64) || image64 != image32 ||
        !readAt(p, peb64 + kTable64, table64) || table64 > 0xFFFFFFFFull)
        return nullptr;
    return reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(table64));
}

long countGdi(DWORD pid) {
    auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!query || !p) return -1;
    long n = -1;
    BasicInformation info{};
    SIZE_T got = 0;
    PVOID table = nullptr;
    if (query(p, 0, &info, sizeof info, nullptr) == 0 && info.peb &&
        (table = gdiTable(p, static_cast<char*>(info.peb)))) {
        std::vector<GdiEntry> entries(kGdiEntries);
        if (ReadProcessMemory(p, table, entries.data(), entries.size() * sizeof(GdiEntry), &got)) {
            n = 0;
            for (const GdiEntry& e : entries)
                if (e.type != 0 && !(e.unique & kStockFlag)) ++n;
        }
    }
    CloseHandle(p);
    return n;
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
    std::printf("{\"handles\":%ld,\"windows\":%ld,\"gdi\":%ld}\n", countHandles(pid),
                countWindows(pid), countGdi(pid));
    return 0;
}
