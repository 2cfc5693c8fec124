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


class AccessCase(PaneTestCase):
    def offset(self, line, column=None):
        """The pane's text offset of a line's column (its end when None)."""
        lines = self.app.pane_lines()
        return sum(len(l) + 2 for l in lines[:line]) + (len(lines[line]) if column is None else column)

    def wait_caret(self, line, column=None):
        """Waits until the keys sent have left the caret, and no selection, at the line's column."""
        at = self.offset(line, column)
        self.settled(self.app.selection, (at, at))


class Msaa(AccessCase):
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
        self.wait_value(lambda: self.msaa()["state"], lambda s: s & STATE_FOCUSED, "the focus")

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
                self.settled(lambda: self.msaa()["value"], text)
        # Selecting does not change which line is read.
        self.keys("ctrl+Home", "shift+Down", "shift+End")
        self.settled(lambda: self.msaa()["value"], transcript[1])


class SystemCaret(AccessCase):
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
        bottom = len(HEADER) + len(lines) + 2 - page
        cases = [  # keys, the first line in view and the caret's row afterwards, where it is in the line
            (["Down"] * 3, 0, 3, "start"),
            (["End"], 0, 3, "end"),
            (["Home"], 0, 3, "start"),
            (["shift+Down", "shift+End"], 0, 4, "end"),
            (["Next"], page, 4, "end"),  # the view moves with it
            (["ctrl+End"], bottom, page - 1, "end"),
            (["ctrl+Home"], 0, 0, "start"),
        ]

        def there(seen, top, row, where):
            (x, y, _, height), first = seen
            return (first == top and (y // line, height) == (row, line) and 0 <= x < g["width"]
                    and 0 <= y < g["height"]
                    and (x == LEFT_MARGIN if where == "start" else x > LEFT_MARGIN))

        for keys, top, row, where in cases:
            with self.subTest(keys=keys):
                self.keys(*keys)
                self.wait_value(lambda: (self.caret(), self.app.first_visible()),
                                lambda seen: there(seen, top, row, where),
                                f"line {top} at the top, the caret on row {row} at the line's {where}")
        # The end of the wide line scrolls it into view; Home brings the view back.
        self.keys("ctrl+Home", *(["Down"] * (len(HEADER) + 5)), "End")
        self.wait_caret(len(HEADER) + 5)
        self.wait_value(lambda: self.app.scroll_info("horz")["pos"], lambda p: p > 0,
                        "the view scrolled right")
        x = self.caret()[0]
        self.assertTrue(LEFT_MARGIN < x < g["width"], x)
        self.keys("Home")
        self.settled(lambda: self.caret()[0], LEFT_MARGIN)
        # A click puts it where the pointer is.
        self.app.click_screen(*self.row_point(2, x=LEFT_MARGIN))
        self.settled(lambda: self.caret()[:2], [LEFT_MARGIN, 2 * line])



DOCUMENT = 50030  # UIA_DocumentControlTypeId
CHARACTER, WORD, LINE, DOCUMENT_UNIT = 0, 2, 3, 6
SELECTION_CHANGED, TEXT_CHANGED = 20014, 20015
COALESCED_S = 0.25  # text-changed events come at most four a second
SHOWN_TRANSCRIPT = [*HEADER, *SHOWN, " ", END]


class TextPatternCase(AccessCase):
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
        self.wait_caret(first, 2)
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
        self.wait_caret(0, 0)  # or the key could undo the selection made next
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
        self.wait_caret(row)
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
        # The reply left the view at the bottom: each step moves it.
        for keys, top in ((["ctrl+Home"], 0), (["Next", "Next"], 2 * page),
                          (["ctrl+End"], len(shown) - page)):
            with self.subTest(keys=keys):
                self.keys(*keys)
                self.wait_view(top)
                out = self.walk("visible", "text -1")
                self.assertEqual(out[0]["count"], 1)
                self.assertEqual(out[1]["text"], "\r\n".join(shown[top:top + page]))

    def test_range_from_a_point_and_an_end_moved_to_another_range(self):
        self.reply()
        self.keys("ctrl+Home")
        self.wait_view(0)
        g = self.geometry()
        first = len(HEADER)

        def inside(row, column):
            """A screen point a pixel into a line's column, from the rectangle of the
            characters before it (the pane's rows may not fill its height)."""
            x, y, width, height = self.walk("doc", f"move 3 {row}", "end end 3 -1",
                                            f"end end 0 {column or 1}", "rects")[-1]["rects"]
            return x + (width if column else 0) + 1, y + height // 2

        cases = [  # the point, steps from the range there, the text they leave
            (inside(first, 0), ["expand 0"], "f"),
            (inside(first, 2), ["expand 0"], "r"),
            (inside(first, 2), [], ""),  # a point has no width
            # A UTF-8 line is hit by its characters: the eighth, not the eighth byte.
            (inside(first + 2, 7), ["expand 0"], "\u672c"),
            (inside(first + 2, 7), ["end start 3 -1"], "na\u00efve \u65e5"),
            # Right of a line's end: the end of that line.
            ((g["left"] + g["width"] - 4, inside(first + 4, 0)[1]), ["end start 0 -2"], "st"),
            # Below the last line: on the last line.
            ((g["left"] + LEFT_MARGIN + 1, g["top"] + g["height"] - 2), ["expand 3"], END),
        ]
        for (x, y), steps, text in cases:
            with self.subTest(at=(x, y), steps=steps):
                self.assertEqual(self.read(f"point {x} {y}", *steps), text)

        line = first + 2  # one end of the document's range to an end of that line's
        cases = [
            ("start start", SHOWN_TRANSCRIPT[line:]),
            ("start end", SHOWN_TRANSCRIPT[line + 1:]),
            ("end start", [*SHOWN_TRANSCRIPT[:line], ""]),
            ("end end", [*SHOWN_TRANSCRIPT[:line + 1], ""]),
        ]
        for ends, lines in cases:
            with self.subTest(ends=ends):
                self.assertEqual(self.read("doc", f"move 3 {line}", "keep", "doc", f"endto {ends}"),
                                 "\r\n".join(lines))
        # Moving one end past the other takes the other along: here both to the line's start.
        self.assertEqual(self.read("doc", f"move 3 {line}", "keep", "doc", f"move 3 {line + 2}",
                                   "endto end start"), "")
        self.assertEqual(self.read("doc", f"move 3 {line}", "keep", "doc", f"move 3 {line + 2}",
                                   "endto end start", "end end 3 1"), SHOWN_TRANSCRIPT[line] + "\r\n")

    def text_events(self, what, ok):
        """Polls the events counted until ok(them)."""
        return self.wait_value(lambda: self.walk("events count")[0], ok, what)

    def test_events_on_append_coalesced_and_on_selection(self):
        feed = queue.Queue()
        self.look_up(mode="fed", feed=feed)
        self.app.click("OutputWindow")
        self.settled(lambda: self.app.focus()["hwnd"], self.app.pane())  # its caret event is past
        self.walk("events on")
        started = time.monotonic()
        feed.put([f"streamed {n}" for n in range(150)])  # a line every 10 ms
        lines = self.wait_value(self.app.pane_line_count, lambda n: n >= len(HEADER) + 150,
                                "150 lines")
        # The last append's event is put off, not lost.
        seen = self.text_events("the event for the last line", lambda e: lines in e["textAt"])
        elapsed = time.monotonic() - started
        told = seen["textAt"]
        self.assertEqual(seen["counts"].get(str(TEXT_CHANGED)), len(told))
        self.assertEqual(told, sorted(set(told)), "an event with no new line before it")
        self.assertLessEqual(len(told), elapsed / COALESCED_S + 1, (told, elapsed))
        # A later line is told too: the coalescing put off the event, no more.
        self.walk("events on")
        feed.put(["one more"])
        self.wait_value(self.app.pane_line_count, lambda n: n == len(HEADER) + 151, "one more line")
        seen = self.text_events("an event for one more line", lambda e: e["textAt"])
        self.assertEqual(seen, {"counts": {str(TEXT_CHANGED): 1}, "textAt": [len(HEADER) + 151]})
        # And no more after it. Waiting here can only find events too many; on a
        # busy machine it may see fewer ticks of the pane's timer, never more.
        time.sleep(2 * COALESCED_S)
        self.assertEqual(self.walk("events count")[0], seen, "events with no new line")
        feed.put(None)
        self.app.wait_pane_ends()
        lines = self.app.pane_line_count()
        self.text_events("the event for the reply's end", lambda e: lines in e["textAt"])
        self.walk("events on")
        self.keys("ctrl+Home", "shift+Right", "shift+Right", "Down", "Down")
        self.wait_caret(2, 2)
        counts = self.walk("events count", "events off")[0]["counts"]
        self.assertEqual(counts, {str(SELECTION_CHANGED): 5})  # one a key, and no text change


class MillionLines(TextPatternCase):
    RUNS = 5  # each call's least time of these, so a preempted run does not count

    def line_calls(self, count):
        """Each step's least time, in ms, on a pane of `count` lines, the caret on its last but one."""
        server = self.serve(Server(mode="million", count=count, lifetime=300))
        self.app.lookup("smith", wait_end=False)
        self.wait_value(lambda: (self.app.pane_line_count(), self.app.pane_last_line()),
                        lambda v: v == (len(HEADER) + count + 2, END), f"{count} lines", timeout=240)
        server.stop()
        self.app.click("OutputWindow")
        self.keys("ctrl+End", "Up", "Up", "Up", "Home")
        self.settled(lambda: self.read("sel", "end end 3 1"), f"line {count - 2}\r\n")
        best = {}
        for _ in range(self.RUNS):
            out = self.walk("sel", "expand 3", "text 1000", "doc", "text 200", "sel", "expand 2",
                            f"move 3 -{count // 2}", "text -1", timed=True)
            _, expand, line, _, head, _, _, walk, text = out
            self.assertEqual(line["text"], f"line {count - 2}\r\n")
            self.assertEqual(head["text"][:14], "Looking up hos")
            self.assertEqual(text["text"], f"line {count - count // 2 - 2}\r\n")
            for what, step in (("expand", expand), ("line text", line), ("head", head),
                               ("walk half the lines", walk)):
                best[what] = min(best.get(what, step["ms"]), step["ms"])
        return best

    def test_a_line_sized_range_costs_the_same_on_a_million_lines(self):
        small = self.line_calls(1000)
        self.restart()
        big = self.line_calls(1_000_000)
        print("\nText pattern, least of", self.RUNS, "runs, ms: 1,000 lines", small,
              "1,000,000 lines", big)
        # What a call costs may not grow with the lines it does not cover (walking
        # half of them does). A call that looked at every line would cost a
        # thousand times more.
        for what in ("expand", "line text", "head"):
            self.assertLess(big[what], 20 * max(small[what], 0.001), what)


if __name__ == "__main__":
    unittest.main()
