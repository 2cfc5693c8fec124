/* A planted DLL: whatever name it is copied under, loading it appends its own
 * path to planted-dll-ran.txt in its folder. The tests plant it where a DLL
 * must never come from and look for that file. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH + 2];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    char log[MAX_PATH + 32];
    lstrcpyA(log, path);
    char* slash = log;
    for (char* p = log; *p; ++p)
        if (*p == '\\' || *p == '/') slash = p + 1;
    lstrcpyA(slash, "planted-dll-ran.txt");
    HANDLE f = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) {
        lstrcatA(path, "\r\n");
        DWORD written;
        WriteFile(f, path, (DWORD)lstrlenA(path), &written, NULL);
        CloseHandle(f);
    }
    return TRUE;
}
