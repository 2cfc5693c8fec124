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

// ASCII names only: test names, and the names of the cases below.
std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// Gives each test a folder of its own, made before the test and removed with its contents
// afterwards. Once SetUp is done dir_ ends in a backslash, which path, files and removeTree rely
// on when they append a name or a wildcard.
class SaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id keeps runs at the same time apart, and the test name keeps the tests of
        // one run apart.
        dir_ = std::wstring(tmp) + L"morvane-save-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + wide(test);
        // A slash in the name would count as a folder separator, and CreateDirectoryW makes just
        // the last level of a path.
        for (wchar_t& c : dir_)
            if (c == L'/') c = L'_';
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr)) << GetLastError();
        dir_ += L"\\";
    }
    void TearDown() override { removeTree(dir_); }

    // Deletes depth first, because RemoveDirectoryW takes only an empty folder. The argument must
    // end in a backslash: without it the wildcard would match the folder's siblings that share its
    // prefix.
    static void removeTree(const std::wstring& folder) {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring n = fd.cFileName;
                // Following ".." would climb out of the test's folder and delete what lies above
                // it.
                if (n == L"." || n == L"..") continue;
                const std::wstring p = folder + n;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    removeTree(p + L"\\");
                } else {
                    // DeleteFileW refuses a read-only file, and the failure test leaves one
                    // behind.
                    SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(p.c_str());
                }
            } while (FindNextFileW(h, &fd));
            // Closed before the removal below, since an open search handle can keep the folder in
            // use.
            FindClose(h);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::wstring path(const std::wstring& name) const { return dir_ + name; }

    // Lists files and subfolders alike, in whatever order the file system returns them, so a
    // caller expecting several names has to sort. An empty argument means the test's own folder;
    // another folder must be given with its trailing backslash.
    std::vector<std::wstring> files(const std::wstring& folder = {}) const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(((folder.empty() ? dir_ : folder) + L"*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..") names.push_back(n);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return names;
    }

    static std::string read(const std::wstring& file) {
        std::string bytes;
        FILE* f = _wfopen(file.c_str(), L"rb");
        // A file that cannot be opened gives this text instead of an empty string, so it is not
        // mistaken for an empty file.
        if (!f) return "<missing>";
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
        return bytes;
    }

    static void write(const std::wstring& file, const std::string& bytes) {
        FILE* f = _wfopen(file.c_str(), L"wb");
        // A failure here ends this helper, not the calling test, which runs on with the failure
        // recorded.
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    std::wstring dir_;
};

void fill(core::LineStore& store, const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        store.append(l);
}

// Turns the outcome of a save into text that can be compared: the error's message, or "<no error>"
// when the save succeeds. An exception of another type passes through and fails the test.
std::string expectErrorMessage(const std::wstring& target, const core::LineStore& lines) {
    try {
        win::SaveLinesToFile(target, lines);
    } catch (const win::EInOutError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST_F(SaveTest, WritesEveryLineWithCrLfByteForByte) {
    const std::string big(200000, 'x'); // more than one write chunk
    // The expected bytes put CR LF after every line, the last included: the lines "", " " and ""
    // give 2 + 3 + 2 = 7 bytes, and no lines give an empty file. The s suffix keeps the NUL, where
    // a plain literal converted to a string would stop at it.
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
        // The name is the same for all cases, so from the second case on the save also replaces
        // the file of the case before.
        const std::wstring target = path(L"lookup.txt");
        win::SaveLinesToFile(target, store);
        EXPECT_EQ(read(target), c.bytes) << c.what;
        EXPECT_EQ(files(), std::vector<std::wstring>{L"lookup.txt"}) << c.what;
    }
}

TEST_F(SaveTest, ReplacesAnExistingFileWithoutLeftovers) {
    const std::wstring target = path(L"lookup.txt");
    // Far longer than the 5 bytes that replace it, so a save that wrote over the start without
    // cutting the rest would show.
    write(target, std::string(100000, 'o'));
    core::LineStore store;
    fill(store, {"new"});
    win::SaveLinesToFile(target, store);
    EXPECT_EQ(read(target), "new\r\n");
    EXPECT_EQ(files(), std::vector<std::wstring>{L"lookup.txt"});
}

TEST_F(SaveTest, RelativeNameSavesInTheCurrentFolder) {
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    // The current folder belongs to the whole process. It is put back before the checks, because
    // Windows does not remove a folder that is some process's current one and TearDown would leave
    // it behind.
    ASSERT_TRUE(SetCurrentDirectoryW(dir_.c_str()));
    core::LineStore store;
    fill(store, {"here"});
    win::SaveLinesToFile(L"lookup.txt", store);
    SetCurrentDirectoryW(old);
    EXPECT_EQ(read(path(L"lookup.txt")), "here\r\n");
    EXPECT_EQ(files(), std::vector<std::wstring>{L"lookup.txt"});
}

TEST_F(SaveTest, FailuresKeepTheOldFileAndLeaveNoTemporaryFile) {
    core::LineStore store;
    fill(store, {"new content"});
    const std::string old = "old content\r\n";

    const std::wstring readOnly = path(L"readonly.txt");
    write(readOnly, old);
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(expectErrorMessage(readOnly, store), "File access denied");
    EXPECT_EQ(read(readOnly), old);

    const std::wstring folder = path(L"folder");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // An existing folder as the target gives the same message as a read-only file.
    EXPECT_EQ(expectErrorMessage(folder, store), "File access denied");

    EXPECT_EQ(expectErrorMessage(path(L"missing\\lookup.txt"), store), "File not found");
    EXPECT_EQ(expectErrorMessage(path(L"bad|name.txt"), store), "Invalid filename");

    // What remains are the two entries the test made itself: no temporary file, and no "missing"
    // folder created on the way. Sorting makes the comparison independent of the listing order.
    std::vector<std::wstring> left = files();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"folder", L"readonly.txt"}));
}

TEST_F(SaveTest, ErrorCarriesThePlatformCode) {
    core::LineStore store;
    try {
        win::SaveLinesToFile(path(L"missing\\lookup.txt"), store);
        FAIL() << "no error";
    } catch (const win::EInOutError& e) {
        // The same failure reads "File not found" as a message, so the code is what still tells a
        // missing folder from a missing file.
        EXPECT_EQ(e.ErrorCode, static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    }
}

TEST_F(SaveTest, MillionLinePaneSavesQuickly) {
    core::LineStore store;
    for (int i = 0; i < 1000000; ++i)
        store.append("whois reply line " + std::to_string(i) + " with some text after it");
    const std::wstring target = path(L"big.txt");
    // The clock starts after the store is filled, so the time covers the save alone.
    const auto start = std::chrono::steady_clock::now();
    win::SaveLinesToFile(target, store);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ figure   ] 1,000,000 lines (%zu bytes) saved in %.3f s\n",
                store.textBytes() + 2 * store.count(), seconds);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &info));
    // Two bytes per line are added for CR LF. A line has 41 fixed characters and the numbers have
    // 5,888,890 digits in all, so the file comes to 48,888,890 bytes, well within the 32 bits of
    // nFileSizeLow.
    EXPECT_EQ(info.nFileSizeLow, store.textBytes() + 2 * store.count());
    EXPECT_LT(seconds, 30.0); // a hang; its speed is the benchmark's to judge
}

// Whether the ANSI code page has every character of the text.
bool inCodePage(const std::wstring& text) {
    BOOL lost = FALSE;
    // With no output buffer this only measures, but it still sets lost when a character would need
    // the default one. WC_NO_BEST_FIT_CHARS keeps a lookalike, such as a plain letter for an
    // accented one, from passing as a match.
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lost);
    return !lost;
}

std::wstring currentFolder() {
    wchar_t now[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, now);
    return now;
}

// The save dialog: a typed name comes back as a full path, its folder becomes the
// current one (the next dialog starts there), an existing file is taken without
// a question, and the file is written there; also in folders named outside the
// ANSI code page, whichever it is (the suite runs this under 1252 and 932).
TEST_F(SaveTest, SaveDialogReturnsTheChosenPathAndMovesTheCurrentFolder) {
    const std::wstring old = currentFolder();
    const std::wstring folders[] = {L"chosen", L"\u0410\u043b\u0435\u043a\u0441\u0435\u0439",
                                    L"\u5f20\u4f1f", L"\u0393\u03b9\u03ce\u03c1\u03b3\u03bf\u03c2",
                                    L"M\u00fcller"};
    // Stops the test when the code page can hold all the names, as UTF-8 would, because the loop
    // would then pass without trying a name outside it.
    ASSERT_FALSE(std::all_of(std::begin(folders), std::end(folders), inCodePage))
        << "every name fits code page " << GetACP() << ": nothing here is tested";
    const auto typeName = [](const std::wstring& name) {
        return [name](HWND dlg) {
            // The name field is a combo box in some forms of the dialog and a plain edit in
            // others, so the edit is the fallback.
            HWND box = GetDlgItem(dlg, cmb13) ? GetDlgItem(dlg, cmb13) : GetDlgItem(dlg, edt1);
            SetWindowTextW(box, name.c_str());
        };
    };
    core::LineStore store;
    fill(store, {"Domain Name: SMITH.EXAMPLE", "\xe9\xff"});
    const std::string bytes = "Domain Name: SMITH.EXAMPLE\r\n\xe9\xff\r\n";
    for (const std::wstring& name : folders) {
        SCOPED_TRACE(testing::Message()
                     << "folder " << (&name - folders) << ", code page " << GetACP());
        // Has no trailing backslash, which is also how GetCurrentDirectoryW reports a folder below
        // the root; the comparison with currentFolder depends on that.
        const std::wstring sub = path(name);
        ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
        write(sub + L"\\existing.txt", "old");
        ui::TSaveDialog dialog;
        dialog.FileName = L"lookup.txt";
        {
            DialogWatch watch(IDOK, typeName(sub + L"\\existing.txt"));
            ASSERT_TRUE(dialog.Execute(nullptr));
            EXPECT_EQ(watch.count(), 1) << "asked before replacing";
        }
        EXPECT_TRUE(dialog.FileName == sub + L"\\existing.txt");
        EXPECT_TRUE(currentFolder() == sub);
        win::SaveLinesToFile(dialog.FileName, store);
        EXPECT_EQ(read(sub + L"\\existing.txt"), bytes);

        // Back to a bare name: the full path expected below can come out only if this dialog
        // starts in the folder the first one moved to.
        dialog.FileName = L"lookup.txt";
        {
            DialogWatch watch(IDOK); // the name offered, unchanged
            ASSERT_TRUE(dialog.Execute(nullptr));
        }
        EXPECT_TRUE(dialog.FileName == sub + L"\\lookup.txt");
        win::SaveLinesToFile(dialog.FileName, store);
        EXPECT_EQ(read(sub + L"\\lookup.txt"), bytes);
        // The two are existing.txt and lookup.txt; a leftover temporary file would make three.
        EXPECT_EQ(files(sub + L"\\").size(), 2u);
    }
    // The dialogs left the process inside the last folder of the loop, which TearDown could not
    // remove while it is current.
    SetCurrentDirectoryW(old.c_str());

    ui::TSaveDialog dialog;
    DialogWatch watch(IDCANCEL);
    EXPECT_FALSE(dialog.Execute(nullptr));
}

} // namespace
