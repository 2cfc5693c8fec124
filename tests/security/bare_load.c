/* The planting tests' positive control: loads each DLL named on the command
 * line by its bare name, as a program without Morvane's restriction would, and
 * prints where each came from (one line each: the name, then the path or
 * "failed"). The markers it loads show that a planted DLL can run at all. */
#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char path[MAX_PATH] = "failed";
        HMODULE module = LoadLibraryA(argv[i]);
        if (module) GetModuleFileNameA(module, path, MAX_PATH);
        printf("%s\t%s\n", argv[i], path);
    }
    return 0;
}
