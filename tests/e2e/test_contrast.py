"""Colour schemes through the real program: a high-contrast scheme set in the
prefix before start (both glyphs stand out from their face, the pane takes the
scheme's colours), a scheme switched while it runs (everything repaints, just
as a program started under that scheme looks), and a text colour chosen in the
Font dialog, which stays when the scheme changes.

Wine 8 keeps the system colours per process, so a change made by another
program never reaches Morvane: the switch is made inside Morvane's process
through the probe's hook (tests/e2e/probe/syscolors.h), and it leaves the new
colours in Wine's temporary settings, which the tests clear afterwards."""
import os
import re
import subprocess
import tempfile
import time
import unittest

from harness import SOURCE, E2ETestCase, screenshot, wait_for
from whoisd import Server

# Black faces and window, white button text, yellow window text: what a user
# with a high-contrast theme has.
HIGH_CONTRAST = {
    "ButtonFace": (0, 0, 0), "ButtonText": (255, 255, 255), "ButtonShadow": (128, 128, 128),
    "ButtonHilight": (255, 255, 255), "ButtonLight": (192, 192, 192),
    "ButtonDkShadow": (255, 255, 255), "Window": (0, 0, 0), "WindowText": (255, 255, 0),
    "GrayText": (0, 255, 0), "Hilight": (0, 255, 255), "HilightText": (0, 0, 0),
    "Scrollbar": (0, 0, 0), "WindowFrame": (255, 255, 255), "Menu": (0, 0, 0),
    "MenuText": (255, 255, 255),
}
# White text on navy: a scheme to switch to from either of the others.
NAVY = {"Window": (0, 0, 128), "WindowText": (255, 255, 255), "ButtonFace": (0, 0, 128),
        "ButtonText": (255, 255, 255)}
MAROON = (128, 0, 0)  # the Font dialog's colour list, "m"
REPLY = ["Domain Name: EXAMPLE.COM", "Registrar: Example Registrar, Inc.", "Status: ok"]
TEMPORARY = r"HKCU\Software\Wine\Temporary System Parameters\Control Panel\Colors"
COLORS = r"HKCU\Control Panel\Colors"


def luminance(rgb):
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


def histogram(path, rect):
    """{(r, g, b): pixels} of rectangle [left, top, width, height] of a screenshot."""
    left, top, width, height = rect
    out = subprocess.run(
        ["convert", path, "-crop", f"{width}x{height}+{left}+{top}", "+repage", "-depth", "8",
         "-format", "%c", "histogram:info:-"], capture_output=True, check=True, timeout=30).stdout
    counts = {}
    for m in re.finditer(rb"(\d+): \(\s*(\d+),\s*(\d+),\s*(\d+)", out):
        counts[tuple(int(v) for v in m.groups()[1:])] = int(m.group(1))
    return counts


def crop(path, rect, out):
    left, top, width, height = rect
    subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+{top}", "+repage", out],
                   check=True, timeout=30)
    return out


def differing_pixels(a, b, difference):
    """ImageMagick's absolute error count: pixels that differ at all."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, difference], capture_output=True,
                       timeout=60)
    return int(float(r.stderr.decode().split()[0]))


def wine_reg(*args):
    subprocess.run(["wine", "reg", *args], check=False, timeout=60, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write_scheme(scheme):
    """The scheme into the prefix's colour settings, read by programs started later."""
    with tempfile.NamedTemporaryFile("w", suffix=".reg", delete=False, encoding="ascii") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n")
        for name, rgb in scheme.items():
            f.write('"{}"="{} {} {}"\n'.format(name, *rgb))
    try:
        wine_reg("import", f.name)
    finally:
        os.unlink(f.name)


def read_scheme():
    out = subprocess.run(["wine", "reg", "query", COLORS], capture_output=True, timeout=60,
                         stdin=subprocess.DEVNULL).stdout.decode("latin-1")
    return {m.group(1): tuple(int(v) for v in m.groups()[1:])
            for m in re.finditer(r"^\s+(\w+)\s+REG_SZ\s+(\d+) (\d+) (\d+)", out, re.M)}


class ColourSchemes(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.standard = read_scheme()
        if not cls.standard.get("ButtonFace"):
            raise AssertionError("the prefix has no colour settings to start from")

    def setUp(self):
        # Every test starts under the prefix's own colours and leaves them so.
        self.addCleanup(self.restore_colours)
        self.restore_colours()
        super().setUp()
        self.serve(Server(lines=REPLY))

    def restore_colours(self):
        wine_reg("delete", TEMPORARY, "/f")
        write_scheme(self.standard)

    # -- acting --

    def look_up(self):
        self.app.lookup("example.com")
        # The focus on a radio button: a caret blinking in the query box would
        # make two pictures of the same window differ.
        self.app.choose("LookFunction", 0)

    def switch(self, scheme, message=None):
        """New colours, told by WM_SYSCOLORCHANGE or instead by `message`
        ("themechanged", "settingchange")."""
        steps = " ".join("{}={},{},{}".format(name, *rgb) for name, rgb in scheme.items())
        if message:
            steps = f"then={message} {steps}"
        self.probe.call("syscolors", self.app.hwnd, steps)
        self.app.wait_idle()

    # -- reading --

    def artifact(self, name):
        return os.path.join(self.artifacts, self._shot_prefix() + name)

    def client_shot(self, label):
        path = self.shot(label)
        return path, self.app.client_screen_rect()

    def settled_shot(self, label, check, timeout=10):
        """A screenshot once check(path) passes (the repaint may still be on
        its way); the last failure when it never does."""
        deadline = time.monotonic() + timeout
        while True:
            path = self.shot(label)
            try:
                check(path)
                return path
            except AssertionError:
                if time.monotonic() > deadline:
                    raise
            time.sleep(0.2)

    def glyph_rects(self, name, path):
        """The button's face strip left of its glyph, and the glyph's 16 x 16 cell."""
        c = self.app.control(name)
        left, top = c["client_origin"]
        width, height = c["client"][2:]
        gx, gy = left + (width - 16) // 2, top + (height - 16) // 2
        return [left + 2, top + 3, gx - left - 2, height - 6], [gx, gy, 16, 16]

    def face_and_strokes(self, name, path):
        """The face colour and the glyph's commonest colour other than the face
        (None when the glyph shows nothing but face)."""
        strip, cell = self.glyph_rects(name, path)
        face = max(histogram(path, strip).items(), key=lambda kv: kv[1])[0]
        others = {c: n for c, n in histogram(path, cell).items() if c != face}
        strokes = max(others.items(), key=lambda kv: kv[1])[0] if others else None
        return face, strokes, others

    def assert_glyphs_stand_out(self, path):
        for name in ("SpeedButton1", "SpeedButton2"):
            face, strokes, _ = self.face_and_strokes(name, path)
            self.assertIsNotNone(strokes, f"{name}: the glyph is gone into its face {face}")
            self.assertGreaterEqual(contrast(face, strokes), 4.5, f"{name}: {strokes} on {face}")
        # The question mark keeps its red and yellow disc.
        _, _, colours = self.face_and_strokes("SpeedButton2", path)
        self.assertGreater(colours.get((255, 255, 0), 0), 50, colours)
        self.assertGreater(colours.get((255, 0, 0), 0), 10, colours)

    def pane_colours(self, path):
        pane = self.app.control("OutputWindow")
        return histogram(path, [*pane["client_origin"], *pane["client"][2:]])

    def assert_pane_in(self, path, background, text):
        colours = self.pane_colours(path)
        self.assertEqual(max(colours.items(), key=lambda kv: kv[1])[0], background, colours)
        self.assertGreater(colours.get(text, 0), 100, f"no text in {text}: {colours}")

    # -- tests --

    def test_a_high_contrast_scheme_set_before_start(self):
        write_scheme(HIGH_CONTRAST)
        self.restart()
        self.look_up()
        path = self.shot("high-contrast")
        self.assert_glyphs_stand_out(path)
        self.assert_pane_in(path, HIGH_CONTRAST["Window"], HIGH_CONTRAST["WindowText"])
        # The A in the scheme's button text.
        _, strokes, _ = self.face_and_strokes("SpeedButton1", path)
        self.assertEqual(strokes, HIGH_CONTRAST["ButtonText"])
        screenshot(self.artifact("window.png"), self.app.window_screen_rect())  # for the README

    def test_the_standard_scheme_shows_the_glyphs_as_drawn(self):
        # Pixel for pixel the bitmap's normal image, its olive the face.
        self.look_up()
        path = self.shot("standard")
        face = "rgb({},{},{})".format(*self.standard["ButtonFace"])
        for n in (1, 2):
            with self.subTest(button=n):
                expected = self.artifact(f"glyph{n}-expected.png")
                subprocess.run(
                    ["convert", os.path.join(SOURCE, "resources", "images", f"SpeedButton{n}.bmp"),
                     "-crop", "16x16+0+0", "+repage", "-fill", face, "-opaque", "rgb(128,128,0)",
                     "-type", "TrueColor", expected], check=True, timeout=30)
                _, cell = self.glyph_rects(f"SpeedButton{n}", path)
                shown = crop(path, cell, self.artifact(f"glyph{n}-shown.png"))
                self.assertEqual(differing_pixels(expected, shown,
                                                  self.artifact(f"glyph{n}-difference.png")), 0)

    def test_a_scheme_switched_while_running_repaints_everything(self):
        # Told as the Control Panel tells it, or (colours, theme, high contrast)
        # by one of the other messages only.
        for message in (None, "themechanged", "settingchange"):
            with self.subTest(message=message or "syscolorchange"):
                if message:
                    self.restore_colours()
                    self.restart()
                self.look_up()
                self.switch(HIGH_CONTRAST, message)
                label = message or "syscolorchange"

                def in_the_scheme(path):
                    self.assert_glyphs_stand_out(path)
                    self.assert_pane_in(path, HIGH_CONTRAST["Window"], HIGH_CONTRAST["WindowText"])
                switched = self.settled_shot(f"{label}-switched", in_the_scheme)
                rect = self.app.client_screen_rect()
                # Every control as a program started under the scheme draws it.
                write_scheme(HIGH_CONTRAST)
                self.restart()
                self.look_up()
                fresh = self.settled_shot(f"{label}-started", in_the_scheme)
                fresh_rect = self.app.client_screen_rect()
                self.assertEqual(rect, fresh_rect)
                self.assertEqual(
                    differing_pixels(
                        crop(switched, rect, self.artifact(f"{label}-switched-client.png")),
                        crop(fresh, rect, self.artifact(f"{label}-started-client.png")),
                        self.artifact(f"{label}-difference.png")), 0,
                    "pixels differ from a start under the scheme (see the difference picture)")

    def test_a_colour_chosen_in_the_font_dialog_stays(self):
        self.look_up()
        self.app.click("SpeedButton1")
        wait_for(lambda: [b for b in self.app.message_boxes() if b["caption"] == "Font"], 10,
                 "the Font dialog")
        self.app.key("alt+c", "m", "Return")
        wait_for(lambda: not self.app.message_boxes(), 10, "the dialog to close")
        self.settled_shot("maroon", lambda p: self.assert_pane_in(p, self.standard["Window"], MAROON))
        for scheme in (HIGH_CONTRAST, NAVY):
            with self.subTest(scheme=scheme["Window"]):
                self.switch(scheme)

                def in_maroon(path):
                    self.assert_pane_in(path, scheme["Window"], MAROON)
                    self.assertNotIn(scheme["WindowText"], self.pane_colours(path))
                self.settled_shot("maroon-on-{}-{}-{}".format(*scheme["Window"]), in_maroon)


if __name__ == "__main__":
    unittest.main()
