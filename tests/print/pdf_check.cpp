/*
 * Polls a folder for the marker of a finished PDF, then loads the files beside it into a
 * PrintedPdf. The folder is read from the environment on each call, and an empty one means there
 * is no queue, so ask havePdfQueue before waitForPdf. A companion file that cannot be opened reads
 * as an empty string.
 */
#include "pdf_check.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string pdfDir() {
    const char* dir = std::getenv("MORVANE_PDF_DIR");
    // A Unix path: Wine's Z: drive is the Unix root.
    return dir && *dir ? std::string("Z:") + dir : std::string();
}

std::string readFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[8192];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

std::optional<std::string> findDone(const std::string& dir, const std::string& title) {
    WIN32_FIND_DATAA fd;
    // The title may stand anywhere in the file name, and the first match is taken.
    HANDLE h = FindFirstFileA((dir + "/*" + title + "*.pdf.done").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    FindClose(h);
    std::string name = fd.cFileName;
    return dir + "/" + name.substr(0, name.size() - 5); // less ".done"
}

} // namespace

int PrintedPdf::reddishPixels() const {
    // "P6\n<w> <h>\n255\n" then RGB bytes.
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(page1.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return -1;
    // One whitespace byte follows the 255: for "P6\n2 1\n255\n" used is 10 and the pixels start at
    // 11.
    const std::size_t start = static_cast<std::size_t>(used) + 1;
    int count = 0;
    for (std::size_t i = start; i + 2 < page1.size(); i += 3) {
        const int r = static_cast<unsigned char>(page1[i]);
        const int g = static_cast<unsigned char>(page1[i + 1]);
        const int b = static_cast<unsigned char>(page1[i + 2]);
        // Maroon (128, 0, 0) passes with r - g = 128; a grey has r - g = 0 and fails.
        if (r - g > 60 && g - b < 20 && b - g < 20) ++count;
    }
    return count;
}

bool havePdfQueue() {
    return !pdfDir().empty();
}

std::optional<PrintedPdf> waitForPdf(const std::string& title, int seconds) {
    const std::string dir = pdfDir();
    for (int waited = 0;; ++waited) {
        if (auto pdf = findDone(dir, title)) {
            PrintedPdf out;
            out.text = readFile(*pdf + ".txt");
            out.fonts = readFile(*pdf + ".fonts");
            out.page1 = readFile(*pdf + ".page1.ppm");
            const std::string info = readFile(*pdf + ".info");
            auto at = info.find("Pages:");
            if (at != std::string::npos) out.pages = std::atoi(info.c_str() + at + 6);
            return out;
        }
        // waited counts tenths of a second, so seconds = 0 looks once and returns without
        // sleeping.
        if (waited >= seconds * 10) return std::nullopt;
        Sleep(100);
    }
}
