"""Save As into folders whose names the ANSI code page cannot hold, and the
program started from such a folder (and under such a name). Run once under code
page 1252 and once under 932 (MORVANE_LOCALE gives the sandbox a Japanese
locale); MORVANE_TEST_CODE_PAGE says which, so a run in the wrong one fails."""
import os
import shutil
import unittest

from harness import wait_for
from test_pane_commands import CMB13, EDT1, SAVE_AS, PaneCommands

# For each code page: folder names it lacks characters of, and a program file
# name with one (upper case, as the title lowers all but its first letter).
OUTSIDE = {
    1252: {"folders": ["Алексей", "张伟", "Γιώργος"], "exe": ("ПОИСК.exe", "Поиск")},
    932: {"folders": ["Müller"], "exe": ("ÅSA.exe", "Åsa")},
}
CODE_PAGE = int(os.environ.get("MORVANE_TEST_CODE_PAGE", "1252"))


class WidePaths(PaneCommands):
    def setUp(self):
        super().setUp()
        self.assertEqual(self.app.probe.call("acp")["acp"], CODE_PAGE, "not the code page asked for")
        self.outside = OUTSIDE[CODE_PAGE]
        for name in self.outside["folders"]:
            with self.assertRaises(UnicodeEncodeError):
                name.encode(f"cp{CODE_PAGE}")

    def save_as(self, typed):
        """Save As..., checks the name offered, types a path and presses Enter."""
        self.menu(SAVE_AS)
        dialog = self.dialog("the save dialog")
        box = next(w["hwnd"] for w in self.app.probe.call("tree", dialog["hwnd"])["windows"]
                   if w["id"] in (CMB13, EDT1) and w["hwnd"] != dialog["hwnd"])
        self.assertEqual(self.app.probe.call("wtext", box)["text"], "lookup.txt")
        self.app.key("ctrl+a")
        self.app.type(typed)
        self.assertEqual(self.app.probe.call("wtext", box)["text"], typed)
        self.app.key("Return")

    def saved_as(self, typed, expect):
        """Save As with `typed`; the file `expect` then holds the pane's bytes."""
        self.save_as(typed)
        saved = wait_for(lambda: os.path.exists(expect) or self.app.message_boxes(), 10,
                         f"{expect} saved")
        if saved is not True:  # a box instead: close it, so the next case can go on
            self.app.click_window(saved[0]["buttons"][0]["hwnd"])
            self.fail(f"{saved[0]['texts']} instead of saving {expect}")
        self.no_dialog_left()
        with open(expect, "rb") as f:
            self.assertEqual(f.read(), self.pane_bytes())


class SaveIntoFolders(WidePaths):
    def test_saves_there_and_the_next_save_as_starts_there_offering_lookup_txt(self):
        for name in self.outside["folders"]:
            with self.subTest(folder=name):
                folder = self.local("users", name)
                os.makedirs(folder)
                self.saved_as(f"C:\\users\\{name}\\x.txt", os.path.join(folder, "x.txt"))
                # save_as checks "lookup.txt" is offered; a bare name goes where the last went.
                self.saved_as("second.txt", os.path.join(folder, "second.txt"))
                self.assertEqual(sorted(os.listdir(folder)), ["second.txt", "x.txt"])


class StartedFromSuchAFolder(WidePaths):
    def start_app(self, exe=None, cwd=None):
        # Before PaneCommands.setUp, which does a lookup in what this starts.
        folder = os.path.join(os.environ["WINEPREFIX"], "drive_c", OUTSIDE[CODE_PAGE]["folders"][0])
        exe = os.path.join(folder, OUTSIDE[CODE_PAGE]["exe"][0])
        if not os.path.exists(exe):
            os.makedirs(folder, exist_ok=True)
            shutil.copy(os.environ["MORVANE_EXE"], exe)
        return super().start_app(exe=exe, cwd=folder)

    def test_looks_up_saves_beside_itself_and_reports_under_its_own_name(self):
        # setUp has done a lookup; the first Save As starts in the current folder.
        folder = os.path.dirname(self.app.proc.args[1])
        self.saved_as("lookup.txt", os.path.join(folder, "lookup.txt"))

        self.save_as("C:\\nofolder\\x.txt")
        box = self.dialog("the error report")
        self.shot("error-report")
        self.assertEqual(self.app.probe.call("wtext", box["hwnd"])["text"],
                         OUTSIDE[CODE_PAGE]["exe"][1])
        self.assertEqual(box["texts"], ["File not found"])
        self.app.click_window(box["buttons"][0]["hwnd"])
        self.no_dialog_left()


if __name__ == "__main__":
    unittest.main()
