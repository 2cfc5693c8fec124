"""The main window and the About box at the DPI in MORVANE_TEST_DPI (96, 120,
144, 192: 100 % to 200 % scaling), set in the sandbox's Wine prefix before
anything starts: every control inside its window, the top strip's controls
apart and above the pane, every caption's text inside its control (measured in
the program's own process, in the control's own font), the pane's lines at its
font's height. The program sees the DPI set, and its text height and the
pane's top are those designed at 96 DPI scaled by it. A screenshot of each
window per DPI."""
import os
import subprocess
import unittest

from harness import ABOUT_CAPTION, ABOUT_CLASS, E2ETestCase, wait_for
from whoisd import Server

DPI = int(os.environ.get("MORVANE_TEST_DPI", "96"))
STRIP = ["Label1", "QueryItem", "LookFunction", "QueryServer", "SpeedButton1", "SpeedButton2"]
GLYPH = 16  # the speed buttons' images are 16 x 16
TEXT_HEIGHT, PANE_TOP = 13, 75  # the system font's height and the pane's top at 96 DPI


def set_dpi(dpi):
    for key in (r"HKCU\Control Panel\Desktop",
                r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts"):
        subprocess.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                        str(dpi), "/f"], check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def mul_div(a, b, c):
    """Windows' MulDiv: a * b / c rounded half away from zero."""
    return (2 * a * b + c) // (2 * c)


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


class AtDpi(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        if os.environ.get("MORVANE_SANDBOX") == "1":
            set_dpi(DPI)  # before the probe and the program read it
        super().setUpClass()

    def extent(self, hwnd):
        return self.probe.call("textextent", hwnd)

    def children(self, hwnd):
        return [w for w in self.probe.call("tree", hwnd)["windows"] if w["hwnd"] != hwnd]

    def check_inside_parents(self, windows, root):
        """Each window's rect inside its parent's client area."""
        sizes = {root: self.probe.call("clientrect", root)["client"][2:]}
        for w in windows:
            sizes[w["hwnd"]] = w["client"][2:]
        for w in windows:
            parent = sizes.get(w["parent"])
            if parent is None or not w["visible"]:
                continue
            with self.subTest(window=w["id"], text=w["text"]):
                left, top, width, height = w["rect"]
                self.assertGreaterEqual(left, 0, w)
                self.assertGreaterEqual(top, 0, w)
                self.assertLessEqual(left + width, parent[0], w)
                self.assertLessEqual(top + height, parent[1], w)

    def check_captions(self, windows):
        """A caption's text fits its control: a label or button its width, a
        radio button beside its check mark, a group's caption inside its frame."""
        for w in windows:
            if not w["text"] or not w["visible"] or w["class"] in ("ComboBox", "Edit", "TMemo"):
                continue
            e = self.extent(w["hwnd"])
            self.assertTrue(e["font"], f"no font for {w}")
            width = w["client"][2]
            with self.subTest(caption=w["text"], dpi=DPI):
                if w["class"] == "Button" and w["style"] & 0xF == 0x9:  # BS_AUTORADIOBUTTON
                    self.assertLessEqual(e["check"] + e["width"], width, (w, e))
                elif w["class"] == "TRadioGroup":
                    self.assertLessEqual(9 + e["width"], width, (w, e))  # drawn from x = 9
                else:
                    self.assertLessEqual(e["width"], width, (w, e))
                self.assertLessEqual(e["height"], w["client"][3], (w, e))

    def check_groups(self):
        """The two radio groups stand side by side, equally high, each button of
        the Function group's three below the one before and inside the frame."""
        app = self.app
        look, server = app.control("LookFunction")["rect"], app.control("QueryServer")["rect"]
        self.assertEqual((look[1], look[3]), (server[1], server[3]), "groups of one height")
        buttons = [app.control(app.id_of("LookFunction") * 10 + 1 + i) for i in range(3)]
        self.assertEqual([b["text"] for b in buttons], ["whois", "finger", "rdap"])
        text_height = self.extent(app.hwnd_of("Label1"))["height"]
        for above, below in zip(buttons, buttons[1:]):
            self.assertLessEqual(above["rect"][1] + above["rect"][3], below["rect"][1])
        for b in buttons:
            self.assertGreaterEqual(b["rect"][3], text_height, b)
            self.assertLessEqual(b["rect"][1] + b["rect"][3], look[3], b)

    def test_main_window(self):
        app = self.app
        windows = self.children(app.hwnd)
        self.check_inside_parents(windows, app.hwnd)
        self.check_captions(windows)

        strip = {name: app.control(name)["rect"] for name in STRIP}
        for name in ("SpeedButton1", "SpeedButton2"):
            self.assertGreaterEqual(min(strip[name][2:]), GLYPH + 4, f"{name}: glyph does not fit")
        # The two speed buttons are one column, designed to share their edge.
        a, b = strip.pop("SpeedButton1"), strip.pop("SpeedButton2")
        self.assertEqual(a[0], b[0])
        strip["buttons"] = [a[0], a[1], max(a[2], b[2]), b[1] + b[3] - a[1]]
        names = list(strip)
        for i, one in enumerate(names):
            for other in names[i + 1:]:
                self.assertFalse(overlap(strip[one], strip[other]),
                                 f"{one} {strip[one]} and {other} {strip[other]}")

        # The DPI set is the one the program sees, and its font and layout
        # follow it: measured against the DPI, not against the program's font.
        # A font comes in whole pixels (19 for 19.5 at 144 DPI) and the pane's
        # top scales with it, 75/13 of that: 110 for 112.5 there.
        label = self.extent(app.hwnd_of("Label1"))
        self.assertEqual(label["dpi"], DPI, "the program does not see the DPI set")
        text_height = label["height"]
        self.assertLessEqual(abs(text_height - TEXT_HEIGHT * DPI / 96), 2, label)
        self.assertLessEqual(abs(app.control("Panel1")["rect"][1] - PANE_TOP * DPI / 96), 3)
        pane_top = mul_div(PANE_TOP, text_height, TEXT_HEIGHT)  # the program's own rule, exactly

        def check_pane_rule(what):
            panel = app.control("Panel1")["rect"]
            client = app.client()["client"][2:]
            self.assertEqual(panel, [0, pane_top, client[0], client[1] - pane_top], what)
            lowest = max(r[1] + r[3] for r in (app.control(n)["rect"] for n in STRIP))
            self.assertGreaterEqual(panel[1], lowest, what)

        check_pane_rule("as opened")
        self.check_groups()
        self.shot(f"main-{DPI}dpi")

        # The pane's lines are its font's height: as many whole lines as fit.
        self.serve(Server(lines=[f"line {n}" for n in range(200)]))
        app.lookup("smith")
        pane = app.pane()
        line_height = self.extent(pane)["height"]
        self.assertGreater(line_height, 0)
        visible = app.client(pane)["client"][3] // line_height
        self.assertEqual(app.scroll_info()["page"], visible)
        self.shot(f"lookup-{DPI}dpi")

        app.click("Label1")
        app.key("alt+space", "x")
        wait_for(lambda: app.client()["zoomed"], 10, "the window to be maximised")
        check_pane_rule("maximised")
        app.key("alt+space", "r")
        wait_for(lambda: not app.client()["zoomed"], 10, "the window to be restored")
        check_pane_rule("restored")

    def test_about_box(self):
        self.app.click("SpeedButton2")
        about = wait_for(lambda: self.probe.find(ABOUT_CLASS, ABOUT_CAPTION), 10, "the About box")
        wait_for(lambda: self.probe.call("clientrect", about)["visible"], 10, "it to show")
        windows = self.children(about)
        self.assertGreaterEqual(len(windows), 6)
        self.check_inside_parents(windows, about)
        self.check_captions(windows)
        self.shot(f"about-{DPI}dpi")


if __name__ == "__main__":
    unittest.main()
