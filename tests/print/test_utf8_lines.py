"""Replies in UTF-8 in the real Morvane.exe: a line that is valid UTF-8 with a
multi-byte character shows as its characters, any other line byte for byte
through the ANSI code page (1252 here). Copy gives the text as shown as
CF_UNICODETEXT and the bytes as CF_TEXT; the selection's ends never split a
character; Save As writes the bytes as received; Print prints what is shown.
Run by with-cups.sh (MORVANE_PDF_DIR set) only the printing test runs."""
import os
import shutil
import subprocess
import unicodedata
import unittest

from harness import END, screenshot, wait_for
from test_pane_commands import PDF_DIR, PRINT, SAVE_AS, PaneCommands  # noqa: F401
from whoisd import Server

CUT = "x" * 2047 + "über"  # the 2048-byte limit cuts inside the "ü"


def ansi(data):
    """Bytes through code page 1252 as Windows maps them (its five holes to U+0081 etc.)."""
    return "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in data)


# name, the line's bytes as sent (None: the continuation of the line before),
# and the text the pane shows.
CASES = [
    ("ASCII", b"Domain Name: EXAMPLE.COM", "Domain Name: EXAMPLE.COM"),
    ("German", "Jürgen Straße, München".encode(), "Jürgen Straße, München"),
    ("Russian", "Москва, Тверская ул.".encode(), "Москва, Тверская ул."),
    ("Japanese", "東京都千代田区".encode(), "東京都千代田区"),
    ("emoji above the BMP", "ok \U0001F600".encode(), "ok \U0001F600"),
    ("Latin-1", "Jürgen Straße".encode("latin-1"), "Jürgen Straße"),
    ("truncated at the end", "München 東".encode()[:-1], ansi("München 東".encode()[:-1])),
    ("overlong", b"slash \xc0\xaf here", ansi(b"slash \xc0\xaf here")),
    ("cut by the line limit", CUT.encode()[:2048], ansi(CUT.encode()[:2048])),
    ("after the cut", None, ansi(CUT.encode()[2048:])),
]
SENT = [raw for _, raw, _ in CASES if raw is not None]
SENT[-1] = CUT.encode()  # one line on the wire, two in the pane
STORED = [raw for _, raw, _ in CASES[:-2]] + [CUT.encode()[:2048], CUT.encode()[2048:]]
HEADER = 4  # "Looking up ..." lines before the reply


class Utf8Lines(PaneCommands):
    reply = SENT

    def setUp(self):
        # PaneCommands looks its reply up; this one is the table's.
        super(PaneCommands, self).setUp()
        self.serve(Server(lines=SENT))
        self.lines = self.app.lookup("smith")
        self.drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        self.stored = [l.encode("latin-1") for l in self.app.pane_lines()]

    def line_start(self, index):
        """Byte offset of pane line `index` in WM_GETTEXT's text."""
        return sum(len(l) + 2 for l in self.stored[:index])

    def go_to_line(self, index):
        self.app.key("ctrl+Home")
        if index:
            self.app.key(*["Down"] * index)
        self.app.key("Home")

    def copied(self):
        self.app.key("ctrl+c")
        return (self.app.probe.call("uclipboard")["text"], self.app.clipboard())


@unittest.skipIf(PDF_DIR, "runs in the sandbox without a printer")
class ShownAndCopied(Utf8Lines):
    def test_each_line_shows_copies_and_saves_by_its_own_rule(self):
        self.app.click("OutputWindow")
        self.assertEqual(self.stored[HEADER:HEADER + len(STORED)], STORED)  # bytes as received
        for k, (name, _, shown) in enumerate(CASES):
            with self.subTest(name):
                index = HEADER + k
                self.go_to_line(index)
                self.app.key("shift+End")
                start = self.line_start(index)
                wait_for(lambda: self.app.selection() == (start, start + len(STORED[k])), 5,
                         "the line selected")
                self.assertEqual(self.copied(), (shown, STORED[k].decode("latin-1")))
        self.go_to_line(HEADER)
        self.shot("utf8-lines")
        # The window alone, for the README (docs/screenshot-utf8.png).
        screenshot(os.path.join(self.artifacts, "screenshot-utf8.png"),
                   self.app.window_screen_rect())

        os.makedirs(self.local("saved"))
        self.save_as("C:\\saved\\utf8.txt")
        saved = self.local("saved", "utf8.txt")
        wait_for(lambda: os.path.exists(saved) and os.path.getsize(saved) > len(b"".join(STORED)),
                 10, "the saved file")
        with open(saved, "rb") as f:
            self.assertIn(b"\r\n".join(STORED) + b"\r\n", f.read())

    def test_keys_and_the_mouse_select_whole_characters(self):
        self.app.click("OutputWindow")
        for name, text, steps in [("Japanese", "東京都千代田区", 2), ("emoji above the BMP",
                                                                     "ok \U0001F600", 1)]:
            with self.subTest(name):
                index = HEADER + [c[0] for c in CASES].index(name)
                start = self.line_start(index)
                # From the start, Shift+Right over whole characters.
                self.go_to_line(index)
                self.app.key(*["shift+Right"] * steps)
                end = start + len(text[:steps].encode())
                wait_for(lambda: self.app.selection() == (start, end), 5, "Shift+Right")
                self.assertEqual(self.copied()[0], text[:steps])
                # From the end, Shift+Left takes the last character whole.
                self.app.key("End", "shift+Left")
                last = start + len(text.encode())
                wait_for(lambda: self.app.selection() == (last - len(text[-1].encode()), last), 5,
                         "Shift+Left")
                self.assertEqual(self.copied()[0], text[-1])

        # Dragging to any pixel of the Japanese line ends between two characters.
        index = HEADER + 3
        left, top = self.app.control("OutputWindow")["client_origin"]
        self.go_to_line(index)
        caret = self.app.probe.call("caret", self.app.pane())["rect"]  # left, top, width, height
        y = top + caret[1] + caret[3] // 2
        ends = set()
        for x in range(3, 90, 3):
            self.app.drag_screen((left + 1, y), (left + x, y))
            self.app.wait_idle()
            a, b = self.app.selection()
            offset = b - self.line_start(index)
            self.assertEqual(offset % 3, 0, f"x={x}: the selection ends inside a character")
            ends.add(offset)
        self.assertGreater(len(ends), 3, "the drags did not reach across the line")


@unittest.skipUnless(PDF_DIR, "needs the PDF queue of with-cups.sh")
class Printed(Utf8Lines):
    def test_prints_the_lines_as_shown(self):
        self.menu(PRINT)
        self.dialog("the print dialog")
        self.app.key("Return")
        self.no_dialog_left()
        done = wait_for(lambda: [p for p in os.listdir(PDF_DIR) if p.endswith(".pdf.done")], 60,
                        "the PDF")
        pdf = os.path.join(PDF_DIR, done[0][:-len(".done")])
        with open(pdf + ".txt", encoding="utf-8") as f:
            text = f.read()
        shutil.copyfile(pdf + ".txt", os.path.join(self.artifacts, "utf8-printed.txt"))
        # The printed page, to look at: the glyphs, not boxes.
        subprocess.run(["convert", pdf + ".page1.ppm", "-trim",
                        os.path.join(self.artifacts, "utf8-printed-page1.png")], check=True,
                       timeout=60)
        # Line by line as the pane shows them: a line wider than the page goes
        # on over the next printed lines, pdftotext drops a line's trailing
        # blanks, and a character no font here has prints as none (the emoji,
        # and the control character code page 1252's hole 0x9D stands for).
        printed = []
        for page in text.split("\f"):
            lines = page.split("\n")
            printed += [l.rstrip() for l in (lines[:-1] if lines[-1] == "" else lines)]
        shown = [*self.lines[:HEADER], *(s for _, _, s in CASES), *self.lines[-2:]]
        at = 0
        for index, line in enumerate(shown):
            want = "".join(c for c in line
                           if ord(c) <= 0xFFFF and unicodedata.category(c) != "Cc").rstrip()
            with self.subTest(line=index, shown=line[:40]):
                self.assertLess(at, len(printed), "the printed text ends early")
                got = printed[at]
                at += 1
                while got and len(got) < len(want) and want.startswith(got) and at < len(printed):
                    got += printed[at]
                    at += 1
                self.assertEqual(got, want)
        self.assertEqual(printed[at:], [], "printed after the last line")


if __name__ == "__main__":
    unittest.main()

