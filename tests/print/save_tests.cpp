// SaveLinesToFile on a real (Wine) file system: the bytes, replacing, the errors,
// and that a failed save leaves the old file and no temporary file behind.
#include <windows.h>

#include <dlgs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/line_store.h"
#include "dialog_watch.h"
#include "ui/Dialogs.h"
#include "win/TextFile.h"

using namespace std::string_literals;

namespace {

class SaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        dir_ = std::string(tmp) + "morvane-save-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : dir_)
            if (c == '/') c = '_';
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr)) << GetLastError();
        dir_ += "\\";
    }
    void TearDown() override { removeTree(dir_); }

    static void removeTree(const std::string& folder) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((folder + "*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::string n = fd.cFileName;
                if (n == "." || n == "..") continue;
                const std::string p = folder + n;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(p + "\\");
                } else {
                    SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(p.c_str());
                }
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path(const std::string& name) const { return dir_ + name; }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir_ + "*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::string n = fd.cFileName;
            if (n != "." && n != "..") names.push_back(n);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
        return names;
    }

    static std::string read(const std::string& file) {
        std::string bytes;
        FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return "<missing>";
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
        return bytes;
    }

    static void write(const std::string& file, const std::string& bytes) {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::string dir_;
};

void fill(core::LineStore& store, const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        store.append(l);
}

std::string expectErrorMessage(const std::string& target, const core::LineStore& lines) {
    try {
        win::SaveLinesToFile(target, lines);
    } catch (const win::EInOutError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST_F(SaveTest, WritesEveryLineWithCrLfByteForByte) {
    const std::string big(200000, 'x'); // more than one write chunk
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string bytes;
    } cases[] = {
        {"empty pane", {}, ""},
        {"one line", {"smith"}, "smith\r\n"},
        {"empty lines", {"", " ", ""}, "\r\n \r\n\r\n"},
        {"NUL and high bytes kept", {"a\0b"s, "\xe9\xff"}, "a\0b\r\n\xe9\xff\r\n"s},
        {"a kept CR is not doubled away", {"reply\r"}, "reply\r\r\n"},
        {"line longer than a chunk", {"a", big, "b"}, "a\r\n" + big + "\r\nb\r\n"},
    };
    for (const Case& c : cases) {
        core::LineStore store;
        fill(store, c.lines);
        const std::string target = path("lookup.txt");
        win::SaveLinesToFile(target, store);
        EXPECT_EQ(read(target), c.bytes) << c.what;
        EXPECT_EQ(files(), std::vector<std::string>{"lookup.txt"}) << c.what;
    }
}

TEST_F(SaveTest, ReplacesAnExistingFileWithoutLeftovers) {
    const std::string target = path("lookup.txt");
    write(target, std::string(100000, 'o'));
    core::LineStore store;
    fill(store, {"new"});
    win::SaveLinesToFile(target, store);
    EXPECT_EQ(read(target), "new\r\n");
    EXPECT_EQ(files(), std::vector<std::string>{"lookup.txt"});
}

TEST_F(SaveTest, RelativeNameSavesInTheCurrentFolder) {
    char old[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
    core::LineStore store;
    fill(store, {"here"});
    win::SaveLinesToFile("lookup.txt", store);
    SetCurrentDirectoryA(old);
    EXPECT_EQ(read(path("lookup.txt")), "here\r\n");
    EXPECT_EQ(files(), std::vector<std::string>{"lookup.txt"});
}

TEST_F(SaveTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
    core::LineStore store;
    fill(store, {"new content"});
    const std::string old = "old content\r\n";

    const std::string readOnly = path("readonly.txt");
    write(readOnly, old);
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(expectErrorMessage(readOnly, store), "File access denied");
    EXPECT_EQ(read(readOnly), old);

    const std::string folder = path("folder");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_EQ(expectErrorMessage(folder, store), "File access denied");

    EXPECT_EQ(expectErrorMessage(path("missing\\lookup.txt"), store), "File not found");
    EXPECT_EQ(expectErrorMessage(path("bad|name.txt"), store), "Invalid filename");

    std::vector<std::string> left = files();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder", "readonly.txt"}));
}

TEST_F(SaveTest, ErrorCarriesThePlatformCode) {
    core::LineStore store;
    try {
        win::SaveLinesToFile(path("missing\\lookup.txt"), store);
        FAIL() << "no error";
    } catch (const win::EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    }
}

TEST_F(SaveTest, MillionLinePaneSavesQuickly) {
    core::LineStore store;
    for (int i = 0; i < 1000000; ++i)
        store.append("whois reply line " + std::to_string(i) + " with some text after it");
    const std::string target = path("big.txt");
    const auto start = std::chrono::steady_clock::now();
    win::SaveLinesToFile(target, store);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figure   ] 1,000,000 lines (%zu bytes) saved in %.3f s\n",
                store.textBytes() + 2 * store.count(), seconds);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &info));
    EXPECT_EQ(info.nFileSizeLow, store.textBytes() + 2 * store.count());
    EXPECT_LT(seconds, 30.0); // a hang; its speed is the benchmark's to judge
}

// The save dialog: a typed name comes back as a full path, its folder becomes the
// current one (the next dialog starts there), and an existing file is taken
// without a question.
TEST_F(SaveTest, SaveDialogReturnsTheChosenPathAndMovesTheCurrentFolder) {
    char old[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, old);
    const std::string sub = path("chosen");
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    write(sub + "\\existing.txt", "old");
    const auto typeName = [](const std::string& name) {
        return [name](HWND dlg) {
            HWND box = GetDlgItem(dlg, cmb13) ? GetDlgItem(dlg, cmb13) : GetDlgItem(dlg, edt1);
            SetWindowTextA(box, name.c_str());
        };
    };
    ui::TSaveDialog dialog;
    dialog.FileName = "lookup.txt";
    {
        DialogWatch watch(IDOK, typeName(sub + "\\existing.txt"));
        ASSERT_TRUE(dialog.Execute(nullptr));
        EXPECT_EQ(watch.count(), 1) << "asked before replacing";
    }
    EXPECT_EQ(dialog.FileName, sub + "\\existing.txt");
    char now[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, now);
    EXPECT_EQ(std::string(now), sub);

    dialog.FileName = "lookup.txt";
    {
        DialogWatch watch(IDOK); // the name offered, unchanged
        ASSERT_TRUE(dialog.Execute(nullptr));
    }
    SetCurrentDirectoryA(old);
    EXPECT_EQ(dialog.FileName, sub + "\\lookup.txt");

    DialogWatch watch(IDCANCEL);
    EXPECT_FALSE(dialog.Execute(nullptr));
}

} // namespace
