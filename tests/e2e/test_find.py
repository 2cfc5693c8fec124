"""Find in the output pane through the real program: the Find dialog (Ctrl+F or
the pane menu's Find...), its direction and options, F3 and Shift+F3 with the
dialog closed, a match far to the right, a match on a UTF-8 line, text in any
script typed into the dialog, no match, and a search while a reply streams in."""
import queue
import unittest

from harness import END, E2ETestCase, wait_for
from whoisd import Server

FAR = "pad " * 120 + "FARAWAY"
REPLY = [
    "Domain Name: EXAMPLE.COM",                                  # line 4
    "Registrars listed: 2",                                      # 5
    "Registrar: Example Registrar, Inc.",                        # 6
    "Registrar URL: http://registrar.example",                   # 7
    "Registrant: J\u00fcrgen Stra\u00dfe, M\u00fcnchen".encode("utf-8"),  # 8
    b"Ort: M\xfcnchen",                                          # 9, Latin-1
    FAR,                                                         # 10
    "Status: ok",                                                # 11
]
FIND_CAPTION = "Find"


class FindCase(E2ETestCase):
    reply = REPLY

    def setUp(self):
        super().setUp()
        self.serve(Server(lines=self.reply))
        self.app.lookup("smith")

    # -- reading --

    def found(self):
        """The selection as (line, byte column, selected text), the text as
        the pane's bytes read as Latin-1."""
        start, end = self.app.selection()
        text = self.app.pane_text()
        line = text.count("\r\n", 0, start)
        column = start - (text.rfind("\r\n", 0, start) + 2 if line else 0)
        return line, column, text[start:end]

    def find_dialog(self):
        boxes = [b for b in self.app.message_boxes() if b["caption"] == FIND_CAPTION]
        return boxes[0] if boxes else None

    def message_box(self):
        return wait_for(lambda: [b for b in self.app.message_boxes()
                                 if b["caption"] != FIND_CAPTION], 10, "a message box")[0]

    # -- acting --

    def open_dialog(self, text):
        self.app.click("OutputWindow")
        self.app.key("ctrl+f")
        dialog = wait_for(self.find_dialog, 10, "the Find dialog")
        self.assertEqual(dialog["owner"], self.app.hwnd)
        self.app.key("End", "shift+Home", "BackSpace")
        self.app.type(text)
        return dialog

    def dismiss_box(self):
        self.app.key("Return")
        wait_for(lambda: not [b for b in self.app.message_boxes() if b["caption"] != FIND_CAPTION],
                 10, "the box to go")

    def next_match(self, before, keys=("Return",)):
        """Presses keys; the selection once it has moved from `before`."""
        self.app.key(*keys)
        return wait_for(lambda: (lambda f: f if f != before else None)(self.found()), 10,
                        f"the selection to move from {before}")



class Find(FindCase):
    def test_dialog_searches_down_and_up_with_case_and_whole_word(self):
        self.open_dialog("registrar")
        steps = [
            # keys in the dialog, then where the selection is
            (["Return"], (5, 0, "Registrar")),       # down from the top, any case
            (["Return"], (6, 0, "Registrar")),
            (["Return"], (6, 19, "Registrar")),
            (["alt+c", "Return"], (7, 22, "registrar")),  # match case
            (["alt+u", "Return"], None),                   # up, match case: nothing above
            (["alt+c", "Return"], (7, 0, "Registrar")),   # up, any case
            (["alt+w", "Return"], (6, 19, "Registrar")),  # whole word
            (["Return"], (6, 0, "Registrar")),
            (["Return"], None),                            # "Registrars" is no whole word
        ]
        for keys, where in steps:
            with self.subTest(keys=keys, where=where):
                before = self.found()
                if where is None:
                    self.app.key(*keys)
                    box = self.message_box()
                    self.assertEqual(box["texts"], ['Cannot find "registrar"'])
                    self.app.key("Return")
                    wait_for(lambda: not [b for b in self.app.message_boxes()
                                          if b["caption"] != FIND_CAPTION], 10, "the box to go")
                    self.assertEqual(self.found(), before)
                else:
                    self.assertEqual(self.next_match(before, keys), where)
                    if where == (6, 19, "Registrar"):
                        self.shot("found")
        self.assertTrue(self.find_dialog())

    def test_f3_and_shift_f3_search_again_with_the_dialog_closed(self):
        # Opened from the pane's menu this time: the item above the last separator.
        self.app.click("OutputWindow")
        self.app.key("shift+F10")
        wait_for(lambda: self.app.popup_menu()["hwnd"], 5, "the popup menu")
        self.app.key("Up", "Up", "Return")
        wait_for(self.find_dialog, 10, "the Find dialog")
        self.app.type("example")
        self.assertEqual(self.next_match(self.found()), (4, 13, "EXAMPLE"))
        self.app.key("Escape")
        wait_for(lambda: not self.find_dialog(), 10, "the dialog to close")
        self.app.click("QueryItem", x=20)  # F3 works with the focus anywhere in the window
        self.assertEqual(self.next_match(self.found(), ["F3"]), (6, 11, "Example"))
        self.assertEqual(self.next_match(self.found(), ["F3"]), (7, 32, "example"))
        self.assertEqual(self.next_match(self.found(), ["shift+F3"]), (6, 11, "Example"))
        self.assertEqual(self.next_match(self.found(), ["shift+F3"]), (4, 13, "EXAMPLE"))
        self.assertFalse(self.find_dialog())

    def test_a_match_far_right_is_scrolled_into_view(self):
        self.assertEqual(self.app.scroll_info("horz")["pos"], 0)
        self.open_dialog("faraway")
        self.assertEqual(self.next_match(self.found()), (10, len(FAR) - 7, "FARAWAY"))
        bar = self.app.scroll_info("horz")
        # The match's end is on screen: the view moved most of the way right.
        self.assertGreater(bar["pos"], 0)
        self.assertGreaterEqual(bar["pos"] + bar["page"], bar["max"] - 40, bar)
        self.shot("far-right")

    def test_a_utf8_line_is_searched_as_shown(self):
        utf8 = "M\u00fcnchen".encode("utf-8").decode("latin-1")
        # Typed Latin-1 matches the decoded UTF-8 line (without case) as well as
        # the Latin-1 one.
        self.open_dialog("m\u00fcnchen")
        self.assertEqual(self.next_match(self.found()), (8, 29, utf8))
        self.shot("utf8")
        self.assertEqual(self.next_match(self.found()), (9, 5, "M\u00fcnchen"))
        self.app.key("Escape")
        self.app.click("OutputWindow")
        self.app.key("ctrl+Home")  # no selection: from the top again
        self.open_dialog("nchen")
        # Columns are bytes: "\u00fc" and "\u00df" take two each on the UTF-8 line.
        self.assertEqual(self.next_match(self.found()), (8, 32, "nchen"))

    def test_no_match_says_so_and_keeps_the_selection_also_after_clear(self):
        self.open_dialog("EXAMPLE")
        self.next_match(self.found())
        before = self.found()
        self.app.key("End", "shift+Home", "BackSpace")
        self.app.type("nowhere")
        self.app.key("Return")
        box = self.message_box()
        self.assertEqual((box["caption"], box["texts"]), ("Morvane", ['Cannot find "nowhere"']))
        self.shot("no-match")
        self.app.key("Return")
        wait_for(lambda: len(self.app.message_boxes()) == 1, 10, "the box to go")
        self.assertTrue(self.find_dialog())  # the dialog stays
        self.assertEqual(self.found(), before)
        # After Clear a search finds nothing, and nothing breaks.
        self.app.key("Escape")
        self.app.click("OutputWindow")
        self.app.key("shift+F10")
        wait_for(lambda: self.app.popup_menu()["hwnd"], 5, "the popup menu")
        self.app.key("Down", "Return")  # Clear
        wait_for(lambda: self.app.pane_line_count() <= 1, 10, "the pane to clear")
        self.app.key("F3")
        self.assertEqual(self.message_box()["texts"], ['Cannot find "nowhere"'])


# Lines in three scripts as UTF-8, and ANSI lines around them; "????" is what
# an ANSI dialog made of Cyrillic typed on a Western system.
SCRIPTS = [
    "Name: ???? (unknown)",                                         # line 4
    "\u0418\u043c\u044f: \u041f\u0451\u0442\u0440 \u0418\u0432\u0430\u043d\u043e\u0432".encode(),  # 5
    "\u038c\u03bd\u03bf\u03bc\u03b1: \u0391\u03bb\u03ad\u03be\u03b7\u03c2".encode(),  # 6
    "\u540d\u79f0: \u5317\u4eac\u5e02".encode(),                                # 7
    b"Ort: M\xfcnchen",                                                # 8, Latin-1
]


class FindAnyScript(FindCase):
    """Text no ANSI code page of one system holds, typed into the dialog.
    xdotool can type it through Wine's X11 input, but a character bound to a
    key only for the moment is now and then lost or arrives in the other case
    on a busy machine; so the probe posts the characters to the box as wide
    WM_CHAR messages instead, the messages typing gives, through the program's
    message loop. Latin-1 text is typed with xdotool."""
    reply = SCRIPTS

    def box(self, dialog):
        return [w for w in self.probe.call("tree", dialog["hwnd"])["windows"]
                if w["class"].lower() == "edit"][0]

    def enter(self, dialog, text):
        if all(ord(c) < 0x100 for c in text):
            self.app.key("End", "shift+Home", "BackSpace")
            self.app.type(text)
            return
        # Beyond Latin-1 into the box itself: after a Cannot find box the
        # focus may rest on a button of the dialog.
        edit = self.box(dialog)
        self.assertTrue(self.probe.call("wsettext", edit["hwnd"], "")["ok"])
        self.assertTrue(self.probe.call("wchars", edit["hwnd"],
                                        text.encode("utf-8").decode("latin-1"))["ok"])
        self.app.wait_idle()

    def shown(self, line, column, text):
        """A found() answer with the match as the pane shows it."""
        raw = text.encode("latin-1")
        return line, column, raw.decode("utf-8") if line in (5, 6, 7) else raw.decode("cp1252")

    def test_text_in_any_script_finds_its_line_and_is_named_when_absent(self):
        dialog = self.open_dialog("")
        steps = [
            # text typed, options toggled first, then the match (line, byte column, text)
            ("\u043f\u0451\u0442\u0440", [], (5, 8, "\u041f\u0451\u0442\u0440")),  # not the "????" line
            ("\u03b1\u03bb\u03ad\u03be\u03b7\u03c2", [], (6, 12, "\u0391\u03bb\u03ad\u03be\u03b7\u03c2")),
            ("\u5317\u4eac", [], (7, 8, "\u5317\u4eac")),
            ("m\u00fcnchen", [], (8, 5, "M\u00fcnchen")),         # Latin-1 on an ANSI line
            ("\u03a9\u03bc\u03ad\u03b3\u03b1", [], None),          # Ωμέγα is nowhere
            ("\u043f\u0451\u0442\u0440", ["alt+u", "alt+c"], None),  # up, match case: only Пётр
            ("\u041f\u0451\u0442\u0440", [], (5, 8, "\u041f\u0451\u0442\u0440")),
        ]
        for typed, options, where in steps:
            with self.subTest(typed=typed, options=options):
                self.enter(dialog, typed)
                if options:
                    self.app.key(*options)
                before = self.found()
                if where is None:
                    self.app.key("Return")
                    box = self.message_box()
                    self.assertEqual(box["wtexts"], [f'Cannot find "{typed}"'])
                    self.dismiss_box()
                    self.assertEqual(self.found(), before)
                else:
                    self.assertEqual(self.shown(*self.next_match(before)), where)
                    if typed == "\u5317\u4eac":
                        self.shot("chinese")
        # Opened again, the dialog offers the last text as it was typed.
        self.app.key("Escape")
        wait_for(lambda: not self.find_dialog(), 10, "the dialog to close")
        dialog = self.open_dialog_keeping_text()
        self.assertEqual(self.probe.call("wtext", self.box(dialog)["hwnd"])["text"],
                         "\u041f\u0451\u0442\u0440")

    def open_dialog_keeping_text(self):
        self.app.click("OutputWindow")
        self.app.key("ctrl+f")
        return wait_for(self.find_dialog, 10, "the Find dialog")


class FindWhileStreaming(E2ETestCase):
    def test_a_search_while_a_reply_streams_selects_and_the_reply_goes_on(self):
        lines = [f"row {n:03d}" + (" needle" if n == 3 else "") for n in range(150)]
        feed = queue.Queue()
        self.serve(Server(mode="fed", feed=feed))
        self.app.lookup("smith", wait_end=False)
        # The rest of the reply is held back until the match has been found.
        feed.put(lines[:20])
        wait_for(lambda: self.app.pane_last_line() == lines[19], 15, "part of the reply")
        self.app.click("OutputWindow")
        self.app.key("ctrl+f")
        wait_for(lambda: [b for b in self.app.message_boxes() if b["caption"] == "Find"], 10,
                 "the Find dialog")
        self.app.type("needle")
        self.app.key("Return")
        start, end = wait_for(lambda: (lambda s: s if s[0] != s[1] else None)(self.app.selection()),
                              10, "the match")
        self.assertEqual(self.app.pane_text()[start:end], "needle")
        self.assertFalse(self.app.combo()["enabled"], "the lookup is still running")
        feed.put(lines[20:])
        feed.put(None)
        self.assertEqual(self.app.wait_pane_ends(timeout=30)[-3], lines[-1])
        # Lines arriving behind the match neither move it nor scroll it away.
        self.assertEqual(self.app.selection(), (start, end))
        self.assertLessEqual(self.app.first_visible(), 7)

if __name__ == "__main__":
    unittest.main()
