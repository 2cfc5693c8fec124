"""The output pane as a user handles it in the real program: the focus, selecting
with the mouse and Shift+keys, copying, moving the view with the keys, the
wheel and both scroll bars (past 65,535 lines), the popup menu, and following
a reply as it streams in. The bare control's details are tested in
tests/ui/memo_view_test.cpp; the pane's font and colour, and the menu's
commands, in tests/print."""
import queue
import time
import unittest

from harness import END, E2ETestCase, WaitTimeout, wait_for, xdotool
from whoisd import Server

WIDE = "wide " * 80  # several times the pane's width
REPLY = [f"row {n:03d} " + (WIDE if n % 50 == 7 else "plain") for n in range(200)]
HEADER = ["Looking up host information.", "Connecting to 127.0.0.1...", "Looking up: smith", " "]
TRANSCRIPT = [*HEADER, *REPLY, " ", END]
MENU = ["Clear", "Print", "Save As...", "", "Find...", "", "Follow Referrals"]


def joined(lines):
    return "\r\n".join(lines)


class PaneTestCase(E2ETestCase):
    def look_up(self, lines=REPLY, **server):
        self.serve(Server(lines=lines, **server))
        self.app.lookup("smith", wait_end=False)

    def geometry(self):
        """The pane's client area on screen, its rows, and its line height."""
        pane = self.app.control("OutputWindow")
        left, top = pane["client_origin"]
        width, height = pane["client"][2:]
        page = self.app.scroll_info()["page"]
        return {"left": left, "top": top, "width": width, "height": height, "page": page,
                "line": height // page, "window": pane["screen"]}

    def row_point(self, row, x=1):
        """Screen point in the middle of visible row `row`, x pixels into the pane
        (x < 0: from its right edge)."""
        g = self.geometry()
        return (g["left"] + (x if x >= 0 else g["width"] + x),
                g["top"] + row * g["line"] + g["line"] // 2)

    def keys(self, *keys):
        # One xdotool for a run of keys: a page of Down presses in one go.
        xdotool("key", "--delay", 10, *keys)
        self.app.wait_idle()

    def wait_value(self, read, ok, what, timeout=5):
        """Polls read() until ok(value); the value, or a failure that shows the last one."""
        seen = []
        try:
            wait_for(lambda: ok(seen.append(read()) or seen[-1]), timeout, what)
        except WaitTimeout:
            self.fail(f"timed out waiting for {what}; last seen {seen[-1:]}")
        return seen[-1]

    def settled(self, read, expected, timeout=5):
        """read() comes to `expected`: keys sent may still be on their way."""
        return self.wait_value(read, lambda v: v == expected, repr(expected), timeout)

    def wait_view(self, first, what="the view"):
        """Waits until the first visible line and the scroll bar both say `first`."""
        return self.wait_value(lambda: (self.app.first_visible(), self.app.scroll_info()["pos"]),
                               lambda v: v == (first, first),
                               f"{what} at line {first} (first visible, bar position)")

    def selected_text(self):
        start, end = self.app.selection()
        return self.app.pane_text()[start:end]

    def copy(self, key="ctrl+c"):
        """Copies with `key`; the clipboard once it has changed, and the selected text."""
        before = self.app.clipboard()
        selected = self.selected_text()
        self.app.key(key)
        if selected != before:
            wait_for(lambda: self.app.clipboard() != before, 5, f"{key} to change the clipboard")
        return self.app.clipboard(), selected


class Selecting(PaneTestCase):
    def setUp(self):
        super().setUp()
        self.look_up()
        self.app.wait_pane_ends()
        self.assertEqual(self.app.pane_lines(), TRANSCRIPT)

    def test_click_focuses_mouse_selects_and_copy_keys_copy_the_selection(self):
        pane = self.app.pane()
        self.assertNotEqual(self.app.focus()["hwnd"], pane)
        top = self.app.first_visible()
        self.assertEqual(top, len(TRANSCRIPT) - self.geometry()["page"])  # shows the end
        # Rows 2..5 of the view are short lines: from the left margin to the
        # right edge takes them whole.
        shown = TRANSCRIPT[top:]
        self.app.drag_screen(self.row_point(2), self.row_point(5, x=-4))
        self.assertEqual(self.app.focus()["hwnd"], pane)
        dragged = joined(shown[2:6])
        self.wait_value(self.selected_text, lambda t: t == dragged, "the dragged selection")
        self.assertEqual(self.copy("ctrl+c"), (dragged,) * 2)
        self.shot("mouse-selection")

        # A click puts the caret, Shift+click takes the selection from there.
        self.app.click_screen(*self.row_point(1, x=-4))
        self.app.click_screen(*self.row_point(8, x=-4), holding="shift")
        extended = "\r\n" + joined(shown[2:9])
        self.wait_value(self.selected_text, lambda t: t == extended, "the Shift+click selection")
        self.assertEqual(self.copy("ctrl+Insert"), (extended,) * 2)
        self.assertEqual(self.app.first_visible(), top)  # the view stayed put

        self.app.key("ctrl+a")
        everything = (0, len(joined(TRANSCRIPT)))
        self.wait_value(self.app.selection, lambda s: s == everything, "Ctrl+A to select all")
        self.assertEqual(self.copy("ctrl+c")[0], self.app.pane_text())
        self.shot("all-selected")

    def test_shift_keys_extend_the_selection(self):
        self.app.click("OutputWindow")
        last = len(TRANSCRIPT) - 1
        cases = [
            (["ctrl+Home", "shift+Right", "shift+Right", "shift+Right"], "Loo"),
            (["ctrl+Home", "shift+Down"], TRANSCRIPT[0] + "\r\n"),
            (["ctrl+Home", "Down", "shift+End"], TRANSCRIPT[1]),
            (["ctrl+Home", "Down", "Right", "shift+ctrl+End"], joined(TRANSCRIPT[1:])[1:]),
            (["ctrl+End", "shift+Home"], END),
            # Up keeps to the column: the line above is a single space.
            (["ctrl+End", "shift+Up"], "\r\n" + END),
            (["ctrl+End", "shift+ctrl+Home"], joined(TRANSCRIPT)),
            (["ctrl+Home", "shift+Next", "shift+Prior", "shift+Left"], ""),
        ]
        for keys, text in cases:
            with self.subTest(keys=keys):
                self.keys(*keys)
                self.wait_value(self.selected_text, lambda t: t == text, f"the selection {text!r}")
                if text:
                    self.assertEqual(self.copy()[0], text)
        self.assertEqual(self.app.first_visible(), 0)
        self.keys("shift+ctrl+End")
        self.wait_view(last + 1 - self.geometry()["page"])


class MovingTheView(PaneTestCase):
    def setUp(self):
        super().setUp()
        self.look_up()
        self.app.wait_pane_ends()

    def test_keys_move_the_view(self):
        self.app.click("OutputWindow")
        page = self.geometry()["page"]
        bottom = len(TRANSCRIPT) - page
        wide = TRANSCRIPT.index(REPLY[7])
        # Each step from where the last left the caret; the caret stays in view.
        cases = [
            (["ctrl+Home"], 0, 0),
            (["Down"] * page, 1, 0),  # the caret one past the last row
            (["Next"], 1 + page, 0),
            (["Prior"], 1, 0),
            (["Up"] * page, 0, 0),
            (["Down"] * wide + ["End"], 0, "right"),  # the end of the wide line
            (["Home"], 0, 0),
            (["ctrl+End"], bottom, 0),
            (["ctrl+Home", "End"], 0, 0),  # a short line
        ]
        for keys, first, x in cases:
            with self.subTest(keys=keys[:3]):
                self.keys(*keys)
                self.wait_view(first)
                width = self.geometry()["width"]
                self.wait_value(lambda: self.app.scroll_info("horz")["pos"],
                                (lambda p: p > width) if x == "right" else (lambda p: p == x),
                                f"the horizontal position {x}")
                if x == "right":
                    self.shot("end-of-wide-line")

    def test_wheel_scrolls_the_view(self):
        self.app.click("OutputWindow")
        self.app.key("ctrl+Home")
        self.wait_view(0)
        x, y = self.row_point(3, x=100)
        xdotool("mousemove", x, y, "click", 5, "click", 5)  # two notches down
        self.wait_view(6)  # three lines a notch
        xdotool("click", 4)
        self.wait_view(3)
        xdotool("click", 4, "click", 4)
        self.wait_view(0)  # and no further
        self.assertEqual(self.app.selection(), (0, 0))  # the caret did not move


class ScrollBars(PaneTestCase):
    COUNT = 100_000

    def test_thumbs_reach_past_65535_lines_and_the_end_of_the_widest_line(self):
        lines = [f"line {n}" for n in range(self.COUNT)]
        lines[-5] = "W" * 1500 + " its end"  # on the last page
        self.look_up(lines)
        total = len(HEADER) + self.COUNT + 2
        wait_for(lambda: self.app.pane_line_count() == total, 20, f"{total} lines in the pane")
        self.app.click("OutputWindow")
        self.app.key("ctrl+Home")
        self.wait_view(0)
        g = self.geometry()
        bar = self.app.scroll_info()
        self.assertEqual((bar["max"], bar["page"]), (total - 1, g["page"]))
        bottom = total - g["page"]

        # The vertical bar: right of the client area, arrow buttons at both ends
        # (square), the thumb at the top of the track.
        left, top, width, _ = g["window"]
        bar_x = (g["left"] + g["width"] + left + width) // 2
        arrow = left + width - (g["left"] + g["width"])
        track_top, track_bottom = top + arrow, g["top"] + g["height"] - arrow
        grab = (bar_x, track_top + 3)
        self.app.press_screen(*grab)
        self.app.move_screen(bar_x, track_top + (track_bottom - track_top) // 2)
        drop = (bar_x, track_top + (track_bottom - track_top) * 9 // 10)
        self.app.move_screen(*drop)
        # While the button is held, the view tracks the thumb: it shows the
        # thumb's tracking position, past line 65,535. Read once it has settled:
        # on a loaded machine the move's last motion events may still be on
        # their way, and a pixel of the track is hundreds of lines.
        def settled():
            before = (self.app.first_visible(), self.app.scroll_info()["track"])
            time.sleep(0.3)
            after = (self.app.first_visible(), self.app.scroll_info()["track"])
            return after if after == before else (None, None)
        tracking = self.wait_value(settled, lambda v: v[0] is not None and v[0] == v[1] > 65_535,
                                   "the view to follow the thumb past line 65,535", timeout=10)[0]
        self.app.release_screen(*drop)
        # It stays where the thumb was let go, and the bar agrees.
        self.wait_view(tracking, "the view where the thumb was let go")
        self.assertGreater(tracking, bottom * 8 // 10)
        self.assertLess(tracking, bottom)
        self.shot("thumb-dragged")

        # What shows at the top is the line the bar says: click it, copy it.
        self.app.click_screen(*self.row_point(0))
        self.keys("shift+End")
        self.assertEqual(self.copy()[0], f"line {tracking - len(HEADER)}")

        # Dragged from the top past the end of the track (Wine lets the pointer
        # go twice the bar's width beyond it): the last page, exactly.
        self.app.key("ctrl+Home")
        self.wait_view(0)
        self.app.drag_screen(grab, (bar_x, g["top"] + g["height"] + arrow // 2))
        self.wait_view(bottom)

        # The horizontal bar, dragged right past its end, shows the widest line's end.
        h_y = (g["top"] + g["height"] + top + g["window"][3]) // 2
        self.app.drag_screen((g["left"] + arrow + 3, h_y), (g["left"] + g["width"] + arrow // 2, h_y))
        # The pointer's last moves may still be on their way when the window
        # first answers, so wait for the end itself, not for the first move.
        horz = self.wait_value(lambda: self.app.scroll_info("horz"),
                               lambda h: h["pos"] == h["max"] + 1 - h["page"],
                               "the horizontal thumb at the end of its track")
        self.assertGreater(horz["max"], 1500 * 5)
        self.shot("right-end")


class PopupMenu(PaneTestCase):
    def test_right_click_shift_f10_and_menu_key_open_the_pane_menu(self):
        self.look_up()
        self.app.wait_pane_ends()
        g = self.geometry()
        inside = lambda m: (g["left"] <= m["screen"][0] < g["left"] + g["width"] and
                            g["top"] <= m["screen"][1] < g["top"] + g["height"])
        for way in ["right click", "shift+F10", "Menu"]:
            with self.subTest(way=way):
                if way == "right click":
                    at = self.row_point(4, x=60)
                    self.app.click_screen(*at, button=3)
                else:
                    self.app.click("OutputWindow")
                    self.app.key(way)
                menu = self.wait_value(self.app.popup_menu, lambda m: m["hwnd"], "the popup menu")
                self.assertEqual(menu["items"], MENU)
                if way == "right click":
                    self.assertEqual(menu["screen"][:2], list(at))
                    self.shot("menu")
                else:
                    self.assertTrue(inside(menu), (menu, g))  # near the caret
                self.assertEqual(self.app.focus()["hwnd"], self.app.pane())
                self.app.key("Escape")
                wait_for(lambda: not self.app.popup_menu()["hwnd"], 5, "the menu to close")
                self.assertEqual(self.app.pane_lines(), TRANSCRIPT)


class Streaming(PaneTestCase):
    def test_follows_the_reply_at_the_bottom_until_scrolled_up(self):
        feed = queue.Queue()
        self.look_up(mode="fed", feed=feed)
        sent = []

        def send(count):
            batch = [f"streamed {len(sent) + n}" for n in range(count)]
            sent.extend(batch)
            feed.put(batch)

        def following(at_least, page):
            def check():
                count = self.app.pane_line_count()
                return count >= at_least and self.app.first_visible() == count - page
            return wait_for(check, 10, f"the view at the bottom of {at_least}+ lines")

        send(60)
        # The bar's page is its rows only once there are more lines than rows.
        wait_for(lambda: self.app.pane_line_count() >= 40, 10, "the first 40 lines")
        page = self.wait_value(self.app.scroll_info, lambda b: b["max"] >= 39,
                               "the scroll bar to take in 40 lines")["page"]
        following(50, page)
        following(len(HEADER) + 60, page)

        # Scrolled up by the wheel, the view stays while the reply goes on.
        self.app.click("OutputWindow")
        x, y = self.row_point(3, x=100)
        xdotool("mousemove", x, y, "click", 4, "click", 4)
        held = len(HEADER) + 60 - page - 6
        self.wait_value(self.app.first_visible, lambda t: t == held, "the view where the wheel took it")
        send(40)
        wait_for(lambda: self.app.pane_line_count() == len(HEADER) + 100, 10, "40 more lines")
        self.assertEqual(self.app.first_visible(), held)
        self.assertEqual(self.app.scroll_info()["pos"], held)
        self.shot("scrolled-up-while-streaming")

        # Back at the end, it follows again.
        self.app.key("ctrl+End")
        send(40)
        following(len(HEADER) + 120, page)
        following(len(HEADER) + 140, page)
        feed.put(None)
        self.assertEqual(self.app.wait_pane_ends(), [*HEADER, *sent, " ", END])
        self.wait_view(len(HEADER) + len(sent) + 2 - page)


if __name__ == "__main__":
    unittest.main()
