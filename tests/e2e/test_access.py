"""The output pane as assistive technology reads it: the MSAA client object a
screen reader asks for first, from outside the program (role, state, a short
name, and the line at the caret as value, never the whole text), and the
system caret magnifiers follow, moved by the keys and the mouse. What a reader
would hear is asserted, not pixels."""
import unittest

from harness import END
from test_pane import HEADER, PaneTestCase

ROLE_SYSTEM_TEXT = 0x2A
STATE_FOCUSED, STATE_READONLY, STATE_FOCUSABLE = 0x4, 0x40, 0x100000
LEFT_MARGIN = 2  # pixels before a line's first character

# A short reply: ASCII, a Latin-1 byte, a line of UTF-8 and one with a NUL.
REPLY = [b"first line", b"caf\xe9 in Latin-1", "na\u00efve \u65e5\u672c".encode(), b"a\0b",
         b"last"]
# What the reader hears for each of them (the ANSI code page is 1252 here).
SHOWN = ["first line", "caf\xe9 in Latin-1", "na\u00efve \u65e5\u672c", "a\u00b7b", "last"]


class Msaa(PaneTestCase):
    def msaa(self):
        return self.probe.call("msaa", self.app.pane())

    def test_client_object_is_read_only_text_named_output(self):
        self.look_up(lines=REPLY)
        self.app.wait_pane_ends()
        seen = self.msaa()
        self.assertEqual((seen["role"], seen["name"]), (ROLE_SYSTEM_TEXT, "Output"), seen)
        wanted = STATE_READONLY | STATE_FOCUSABLE
        self.assertEqual(seen["state"] & (wanted | STATE_FOCUSED), wanted, hex(seen["state"]))
        self.app.click("OutputWindow")
        self.assertTrue(self.msaa()["state"] & STATE_FOCUSED)

    def test_value_is_the_line_at_the_caret_as_shown(self):
        self.look_up(lines=REPLY)
        self.app.wait_pane_ends()
        self.app.click("OutputWindow")
        self.keys("ctrl+Home")
        transcript = [*HEADER, *SHOWN, " ", END]
        for line, text in enumerate(transcript):
            if line:
                self.keys("Down")
            with self.subTest(line=line):
                self.assertEqual(self.msaa()["value"], text)
        # Selecting does not change which line is read.
        self.keys("ctrl+Home", "shift+Down", "shift+End")
        self.assertEqual(self.msaa()["value"], transcript[1])


class SystemCaret(PaneTestCase):
    def caret(self):
        seen = self.probe.call("caret", self.app.pane())
        self.assertEqual(seen["hwnd"], self.app.pane(), "the pane owns the caret")
        return seen["rect"]

    def test_caret_follows_keys_and_mouse_and_stays_in_view(self):
        lines = [f"row {n:03d} " + "wide " * (80 if n == 5 else 1) for n in range(300)]
        self.look_up(lines=lines)
        self.app.wait_pane_ends()
        self.app.click("OutputWindow")
        g = self.geometry()
        line, page = g["line"], g["page"]
        row_of = lambda: self.caret()[1] // line
        self.keys("ctrl+Home")
        self.assertEqual(self.caret()[:2], [LEFT_MARGIN, 0])
        cases = [  # keys, the caret's visible row afterwards, where it is in the line
            (["Down"] * 3, 3, "start"),
            (["End"], 3, "end"),
            (["Home"], 3, "start"),
            (["shift+Down", "shift+End"], 4, "end"),
            (["Next"], 4, "end"),  # the view moves with it
            (["ctrl+End"], page - 1, "end"),
            (["ctrl+Home"], 0, "start"),
        ]
        for keys, row, where in cases:
            with self.subTest(keys=keys):
                self.keys(*keys)
                x, y, width, height = self.caret()
                self.assertEqual((y // line, height), (row, line))
                if where == "start":
                    self.assertEqual(x, LEFT_MARGIN)
                else:
                    self.assertGreater(x, LEFT_MARGIN)
                self.assertTrue(0 <= x < g["width"] and 0 <= y < g["height"], (x, y))
        # The end of the wide line scrolls it into view; Home brings the view back.
        self.keys("ctrl+Home", *(["Down"] * (len(HEADER) + 5)), "End")
        x = self.caret()[0]
        self.assertTrue(LEFT_MARGIN < x < g["width"], x)
        self.assertGreater(self.app.scroll_info("horz")["pos"], 0)
        self.keys("Home")
        self.assertEqual(self.caret()[0], LEFT_MARGIN)
        # A click puts it where the pointer is.
        self.app.click_screen(*self.row_point(2, x=LEFT_MARGIN))
        self.app.wait_idle()
        self.assertEqual(self.caret()[:2], [LEFT_MARGIN, 2 * line])


class Explore(PaneTestCase):
    def test_explore(self):
        self.look_up(lines=REPLY)
        self.app.wait_pane_ends()
        self.app.click("OutputWindow")
        print(self.probe.call("uia", self.app.pane()))
        print(self.probe.call("textpattern", self.app.pane(), "props;doc;text -1;sel;text -1;expand 3;text -1;visible;text 50;rects;events on"))


if __name__ == "__main__":
    unittest.main()
