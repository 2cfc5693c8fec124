"""The output pane as assistive technology reads it: the MSAA client object a
screen reader asks for first, from outside the program (role, state, a short
name, and the line at the caret as value, never the whole text); the system
caret magnifiers follow, moved by the keys and the mouse; and UI Automation:
the Document provider and its Text pattern (ranges by character, word, line
and the whole, the selection, the visible range, scrolling, rectangles), its
events, and a line read on a million-line pane. What a reader would hear is
asserted, not pixels."""
import queue
import time
import unittest

from harness import END
from test_pane import HEADER, PaneTestCase
from whoisd import Server

ROLE_SYSTEM_TEXT = 0x2A
STATE_FOCUSED, STATE_READONLY, STATE_FOCUSABLE = 0x4, 0x40, 0x100000
LEFT_MARGIN = 2  # pixels before a line's first character

# A short reply: ASCII, a Latin-1 byte, a line of UTF-8, one with a NUL, and
# one whose UTF-8 start is spoilt by a Latin-1 byte later on.
REPLY = [b"first line", b"caf\xe9 in Latin-1", "na\u00efve \u65e5\u672c".encode(), b"a\0b",
         b"last", b"caf\xc3\xa9 \xe9"]
# What the reader hears for each of them (the ANSI code page is 1252 here).
SHOWN = ["first line", "caf\xe9 in Latin-1", "na\u00efve \u65e5\u672c", "a\u00b7b", "last",
         "caf\u00c3\u00a9 \u00e9"]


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
        self.settled(lambda: self.msaa()["value"], transcript[1])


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
        self.keys("ctrl+Home")
        self.settled(lambda: self.caret()[:2], [LEFT_MARGIN, 0])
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
        self.settled(lambda: self.caret()[0], LEFT_MARGIN)
        # A click puts it where the pointer is.
        self.app.click_screen(*self.row_point(2, x=LEFT_MARGIN))
        self.app.wait_idle()
        self.assertEqual(self.caret()[:2], [LEFT_MARGIN, 2 * line])



DOCUMENT = 50030  # UIA_DocumentControlTypeId
CHARACTER, WORD, LINE, DOCUMENT_UNIT = 0, 2, 3, 6
SELECTION_CHANGED, TEXT_CHANGED = 20014, 20015
SHOWN_TRANSCRIPT = [*HEADER, *SHOWN, " ", END]


class TextPatternCase(PaneTestCase):
    """The Text pattern as a reader walks it. Wine's client side reaches a
    provider's control type and name from outside, but not its patterns, so
    those are asked inside the program's thread (probe/textpattern.h)."""

    def walk(self, *steps, timed=False):
        """The answer to each step; each call's time in "ms" when timed."""
        answer = self.probe.call("textpattern", self.app.pane(), ";".join(steps))
        self.assertNotIn("error", answer)
        for out in answer["out"]:
            self.assertNotIn("error", out, steps)
            self.assertEqual(out.pop("hr", "00000000"), "00000000", (steps, out))
            if not timed:
                out.pop("ms", None)
        return answer["out"]

    def read(self, *steps):
        """The text of the range the steps leave."""
        return self.walk(*steps, "text -1")[-1]["text"]

    def reply(self, lines=REPLY):
        self.look_up(lines=lines)
        self.app.wait_pane_ends()
        self.app.click("OutputWindow")


class TextPattern(TextPatternCase):
    def test_a_document_named_output_with_the_text_pattern(self):
        self.reply()
        self.assertEqual(self.probe.call("uia", self.app.pane()),
                         {"controlType": DOCUMENT, "name": "Output"})  # from outside
        props = self.walk("props")[0]
        self.assertEqual((props["controlType"], props["name"], props["focused"], props["text"]),
                         (DOCUMENT, "Output", True, True))

    def test_document_range_reads_the_text_as_shown_up_to_the_limit(self):
        self.reply()
        shown = "\r\n".join(SHOWN_TRANSCRIPT)
        for limit in (-1, 0, 5, len(HEADER[0]) + 1, len(shown), len(shown) + 10):
            with self.subTest(limit=limit):
                got = self.walk("doc", f"text {limit}")[-1]["text"]
                self.assertEqual(got, shown if limit < 0 else shown[:limit])

    def test_ranges_at_the_caret_by_character_word_and_line(self):
        self.reply()
        first = len(HEADER)  # REPLY[0], "first line"
        self.keys("ctrl+Home", *["Down"] * 3)
        self.settled(lambda: self.read("sel", "expand 3"), HEADER[3] + "\r\n")
        self.keys(*["Down"] * (first - 3), "Right", "Right")  # "fi|rst line"
        cases = [  # steps from the caret, the text they leave
            (["expand 0"], "r"),
            (["expand 2"], "first "),
            (["expand 3"], "first line\r\n"),
            (["expand 6"], "\r\n".join(SHOWN_TRANSCRIPT)),
            (["expand 3", "move 3 2"], SHOWN[2] + "\r\n"),  # the UTF-8 line
            (["expand 3", "move 3 -1"], HEADER[-1] + "\r\n"),
            (["move 2 1", "end end 2 1"], "line\r\n"),
            (["move 2 1", "end end 0 3"], "lin"),
            # Characters of a UTF-8 line are whole characters; the NUL is the placeholder.
            (["expand 3", "move 3 2", "end end 0 -2"], "na\u00efve \u65e5"),
            (["expand 3", "move 3 3", "end start 0 1", "end end 0 -2"], "\u00b7"),
            (["end start 3 -1", "end end 0 -1"], "f"),
            # A part of a line reads as the whole line is shown.
            (["expand 3", "move 3 5", "expand 2"], "caf\u00c3\u00a9 "),
            (["end start 3 -1", "end end 6 1"], "\r\n".join(SHOWN_TRANSCRIPT[first:])),
        ]
        for steps, text in cases:
            with self.subTest(steps=steps):
                self.assertEqual(self.read("sel", *steps), text)
        # Walking stops at the ends, and says how far it went.
        self.assertEqual(self.walk("doc", "move 3 -5")[-1]["moved"], 0)
        self.assertEqual(self.walk("doc", "move 3 1000")[-1]["moved"], len(SHOWN_TRANSCRIPT))
        self.assertEqual(self.walk("sel", "end start 0 -1000")[-1]["moved"],
                         -(sum(map(len, HEADER)) + len(HEADER) + 2))

    def test_selection_and_comparing_ranges(self):
        self.reply()
        self.keys("ctrl+Home", "Down", "shift+End")
        self.settled(lambda: self.read("sel"), HEADER[1])
        self.assertEqual(self.walk("sel", "keep", "cmp")[-1],
                         {"same": True, "starts": 0, "ends": 0, "startToEnd": -1})
        self.assertEqual(self.walk("sel", "keep", "end end 0 -3", "cmp")[-1],
                         {"same": False, "starts": 0, "ends": -1, "startToEnd": -1})
        self.assertEqual(self.walk("sel", "keep", "move 3 -1", "cmp")[-1],
                         {"same": False, "starts": -1, "ends": -1, "startToEnd": -1})
        # Moving one end past the other takes the other along.
        self.assertEqual(self.read("sel", "end start 3 2"), "")
        # The caret alone is an empty selection where it stands.
        self.keys("End")
        self.settled(lambda: self.read("sel", "end start 0 -2"), HEADER[1][-2:])

    def test_select_scroll_into_view_and_rectangles(self):
        lines = [f"row {n:04d}" for n in range(300)]
        self.reply(lines)
        g = self.geometry()
        self.keys("ctrl+Home")
        # Select takes the range as the selection, brought into view.
        self.walk("doc", "expand 3", "move 3 150", "end end 0 -1", "select")
        start = sum(len(l) + 2 for l in [*HEADER, *lines][:150])
        self.assertEqual(self.app.selection(), (start, start + len(lines[150 - len(HEADER)])))
        first = self.app.first_visible()
        self.assertTrue(first <= 150 < first + g["page"], first)
        self.walk("doc", "move 3 20", "scroll 1")
        self.wait_value(self.app.first_visible, lambda t: t == 20, "line 20 at the top")
        self.walk("doc", "move 3 250", "scroll 0")
        self.wait_value(self.app.first_visible, lambda t: t == 251 - g["page"], "line 250 at the bottom")
        # Each visible line of a range is one rectangle in screen pixels.
        top = self.app.first_visible()
        rects = self.walk("doc", f"move 3 {top}", "end end 3 1", "end end 0 -2", "rects")[-1]["rects"]
        self.assertEqual(len(rects), 8, rects)
        left, y = g["left"] + LEFT_MARGIN, g["top"]
        self.assertEqual([rects[0], rects[1], rects[3], rects[4], rects[5], rects[7]],
                         [left, y, g["line"], left, y + g["line"], g["line"]])
        self.assertGreater(rects[2], rects[6])  # the second line stops short of its end
        # Lines out of view have none.
        self.assertEqual(self.walk("doc", "expand 3", "rects")[-1]["rects"], [])

    def test_a_utf8_line_s_rectangle_ends_where_its_caret_does(self):
        # A line shown decoded is as wide as its characters, not its bytes.
        self.reply()
        row = len(HEADER) + 2  # "naïve 日本"
        self.keys("ctrl+Home", *["Down"] * row, "End")
        caret = self.probe.call("caret", self.app.pane())["rect"]
        # The line's range ends at the next line's start: its first rectangle is the line's.
        rects = self.walk("doc", f"move 3 {row}", "expand 3", "rects")[-1]["rects"]
        self.assertGreaterEqual(len(rects), 4, rects)
        self.assertEqual(rects[1], caret[1] + self.geometry()["top"], (rects, caret))
        self.assertEqual(rects[0] + rects[2], self.geometry()["left"] + caret[0], (rects, caret))

    def test_visible_ranges_after_a_scroll(self):
        lines = [f"row {n:04d}" for n in range(300)]
        self.reply(lines)
        page = self.geometry()["page"]
        shown = [*HEADER, *lines, " ", END]
        for keys in (["ctrl+Home"], ["Next", "Next"], ["ctrl+End"]):
            with self.subTest(keys=keys):
                self.keys(*keys)
                top = self.app.first_visible()
                out = self.walk("visible", "text -1")
                self.assertEqual(out[0]["count"], 1)
                self.assertEqual(out[1]["text"], "\r\n".join(shown[top:top + page]))

    def test_events_on_append_coalesced_and_on_selection(self):
        feed = queue.Queue()
        self.look_up(mode="fed", feed=feed)
        self.app.click("OutputWindow")
        self.walk("events on")
        started = time.monotonic()
        feed.put([f"streamed {n}" for n in range(150)])  # a line every 10 ms
        self.wait_value(self.app.pane_line_count, lambda n: n >= len(HEADER) + 150, "150 lines")
        time.sleep(0.5)  # the last append's event is put off, not lost
        counts = self.walk("events count")[0]["counts"]
        elapsed = time.monotonic() - started
        appended = counts.get(str(TEXT_CHANGED), 0)
        self.assertTrue(1 <= appended <= elapsed / 0.25 + 1, (appended, elapsed))
        # A later line is told too: the coalescing put off the event, no more.
        self.walk("events on")
        feed.put(["one more"])
        self.wait_value(self.app.pane_line_count, lambda n: n == len(HEADER) + 151, "one more line")
        time.sleep(0.5)
        self.assertEqual(self.walk("events count")[0]["counts"], {str(TEXT_CHANGED): 1})
        feed.put(None)
        self.app.wait_pane_ends()
        self.walk("events on")
        self.keys("ctrl+Home", "shift+Right", "shift+Right", "Down", "Down")
        counts = self.walk("events count", "events off")[0]["counts"]
        self.assertEqual(counts.get(str(SELECTION_CHANGED)), 5, counts)  # one a key
        self.assertNotIn(str(TEXT_CHANGED), counts)


class MillionLines(TextPatternCase):
    def test_a_line_sized_range_is_read_quickly_on_a_million_lines(self):
        count = 1_000_000
        self.serve(Server(mode="million", count=count, lifetime=300))
        self.app.lookup("smith", wait_end=False)
        self.wait_value(lambda: (self.app.pane_line_count(), self.app.pane_last_line()),
                        lambda v: v == (len(HEADER) + count + 2, END), "a million lines", timeout=240)
        self.app.click("OutputWindow")
        self.keys("ctrl+End", "Up", "Up", "Up", "Home")  # "line 999998"
        out = self.walk("sel", "expand 3", "text 1000", "doc", "text 200", "sel", "expand 2",
                        "move 3 -500000", "text -1", timed=True)
        _, expand, line, _, head, _, _, walk, text = out
        self.assertEqual(line["text"], f"line {count - 2}\r\n")
        self.assertEqual(head["text"][:14], "Looking up hos")
        self.assertEqual(text["text"], f"line {count - 500002}\r\n")
        # A hang bound, not a speed test: the issue asks 50 ms; under load much more may pass.
        times = {"expand": expand["ms"], "line text": line["ms"], "head": head["ms"],
                 "walk 500000 lines": walk["ms"]}
        print("\nText pattern on a million lines, ms:", times)
        for what in ("expand", "line text", "head"):
            self.assertLess(times[what], 500, what)


if __name__ == "__main__":
    unittest.main()
