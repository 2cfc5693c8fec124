"""The output pane's commands as a user gives them to the real Morvane.exe: Save
As and Print from the pane's popup menu and the font button. Run by with-cups.sh
(MORVANE_PDF_DIR set), Print goes through a real CUPS PDF queue and the PDF is
read back; run without it, there is no printer at all."""
import glob
import os
import subprocess
import time
import unittest

from harness import END, E2ETestCase, wait_for
from whoisd import Server

LONG = "0123456789" * 40
ROWS = [f"row {n}" for n in range(1000, 1120)]
REPLY = ["Domain Name: SMITH.EXAMPLE", "tab\there", LONG, *ROWS]
PDF_DIR = os.environ.get("MORVANE_PDF_DIR")
NO_PRINTER = "There is no default printer currently selected"
CLEAR, PRINT, SAVE_AS = 0, 1, 2
CMB13, EDT1 = 0x47C, 0x480  # the save dialog's file name box
CMB1, CMB2, CMB3 = 0x470, 0x471, 0x472  # the font dialog's face, style and size


def reddish_pixels(ppm):
    """Pixels of a binary PPM that are clearly red, not grey or black."""
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    pixels = ppm[at + 1:]
    return sum(1 for i in range(0, len(pixels) - 2, 3)
               if pixels[i] - pixels[i + 1] > 60 and abs(pixels[i + 1] - pixels[i + 2]) < 20)


def cups_jobs():
    """Every job the PDF queue was ever given, finished or not."""
    out = subprocess.run(["lpstat", "-W", "all", "-o", "PDF"], capture_output=True, check=True,
                         text=True, timeout=30).stdout
    return [line for line in out.splitlines() if line.strip()]


def screen_ppm(rect):
    left, top, width, height = rect
    shot = subprocess.run(["import", "-window", "root", "png:-"], capture_output=True,
                          check=True, timeout=30).stdout
    return subprocess.run(["convert", "png:-", "-crop", f"{width}x{height}+{left}+{top}",
                           "+repage", "ppm:-"], input=shot, capture_output=True, check=True,
                          timeout=30).stdout


class PaneCommands(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.serve(Server(lines=REPLY))
        self.lines = self.app.lookup("smith")
        self.drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")

    # -- acting --

    def menu(self, item):
        self.app.click("OutputWindow", button=3)
        time.sleep(0.3)
        self.app.key(*["Down"] * (item + 1), "Return")

    def dialog(self, what):
        return wait_for(lambda: self.app.message_boxes() and self.app.message_boxes()[0], 15, what)

    def child_text(self, dialog, *ids):
        for w in self.app.probe.call("tree", dialog["hwnd"])["windows"]:
            if w["id"] in ids and w["hwnd"] != dialog["hwnd"]:
                return self.app.probe.call("text", w["hwnd"])["text"]
        self.fail(f"no control {ids} in {dialog['caption']}")

    def save_as(self, typed):
        """Save As..., checks the name offered, types a path and presses Enter."""
        self.menu(SAVE_AS)
        dialog = self.dialog("the save dialog")
        self.assertEqual(self.child_text(dialog, CMB13, EDT1), "lookup.txt")
        self.app.key("ctrl+a")
        self.app.type(typed)
        self.app.key("Return")

    def no_dialog_left(self):
        wait_for(lambda: not self.app.message_boxes(), 10, "every dialog to close")

    def error_box(self):
        box = self.dialog("the error report")
        self.assertEqual(box["caption"], "Morvane")
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        texts = box["texts"]
        self.app.click_window(box["buttons"][0]["hwnd"])
        self.no_dialog_left()
        return texts

    def local(self, *parts):
        return os.path.join(self.drive_c, *parts)

    def pane_bytes(self):
        return b"".join(l.encode("latin-1") + b"\r\n" for l in self.app.pane_lines())


@unittest.skipIf(PDF_DIR, "the saving tests run in the sandbox without a printer")
class SaveAs(PaneCommands):
    def test_saves_the_pane_offering_lookup_txt_every_time_and_replaces_unasked(self):
        os.makedirs(self.local("saved"))
        first = self.local("saved", "first.txt")
        self.save_as("C:\\saved\\first.txt")
        wait_for(lambda: os.path.exists(first), 10, "the saved file")
        self.no_dialog_left()
        with open(first, "rb") as f:
            self.assertEqual(f.read(), self.pane_bytes())
        self.assertTrue(self.pane_bytes().endswith(END.encode() + b"\r\n"))

        self.menu(CLEAR)
        wait_for(lambda: self.app.pane_lines() == [], 5, "the pane to empty")
        self.save_as("C:\\saved\\first.txt")  # offered "lookup.txt" again, not first.txt
        wait_for(lambda: os.path.getsize(first) == 0, 10, "the file replaced by an empty pane")
        self.no_dialog_left()  # no question before replacing
        self.assertEqual(os.listdir(self.local("saved")), ["first.txt"])

    def test_failed_saves_report_the_cause_and_keep_the_old_file(self):
        os.makedirs(self.local("out"))
        kept = self.local("out", "kept.txt")
        with open(kept, "wb") as f:
            f.write(b"old\r\n")
        os.chmod(kept, 0o444)  # Wine's read-only attribute
        before = self.app.pane_lines()
        for typed, message in [("C:\\out\\kept.txt", "File access denied"),
                               ("C:\\out\\nofolder\\x.txt", "File not found")]:
            with self.subTest(typed=typed):
                self.save_as(typed)
                self.assertEqual(self.error_box(), [message])
        with open(kept, "rb") as f:
            self.assertEqual(f.read(), b"old\r\n")
        self.assertEqual(os.listdir(self.local("out")), ["kept.txt"])
        self.assertEqual(self.app.pane_lines(), before)


@unittest.skipIf(PDF_DIR, "runs in the sandbox without a printer")
class NoPrinter(PaneCommands):
    def test_print_reports_the_missing_printer_before_any_dialog(self):
        self.menu(PRINT)
        box = self.dialog("the error report")
        self.assertEqual(len(self.app.message_boxes()), 1)
        self.assertEqual(box["texts"], [NO_PRINTER])
        self.assertEqual(self.error_box(), [NO_PRINTER])
        self.assertTrue(self.app.alive())


@unittest.skipUnless(PDF_DIR, "needs the PDF queue of with-cups.sh")
class Print(PaneCommands):
    def pdf(self, timeout=60):
        done = wait_for(lambda: glob.glob(os.path.join(PDF_DIR, "*.pdf.done")), timeout, "the PDF")
        pdf = done[0][:-len(".done")]
        with open(pdf + ".txt", encoding="latin-1") as f:
            text = f.read()
        with open(pdf + ".fonts", encoding="latin-1") as f:
            fonts = f.read()
        with open(pdf + ".page1.ppm", "rb") as f:
            page1 = f.read()
        return text, fonts, page1

    def choose_font(self):
        """The font button, then Tahoma, bold, 12 points, maroon, OK."""
        self.app.click("SpeedButton1")
        self.dialog("the font dialog")
        self.app.key("ctrl+a")
        self.app.type("Tahoma")
        self.app.key("Tab", "ctrl+a")
        self.app.type("Bold")
        self.app.key("Tab", "ctrl+a")
        self.app.type("12")
        self.app.key("alt+c", "m")  # the colour list: Maroon
        self.app.key("Return")
        self.no_dialog_left()

    def test_print_writes_the_pane_in_its_chosen_font_across_pages(self):
        self.choose_font()
        pane = self.app.control("OutputWindow")
        self.assertGreater(reddish_pixels(screen_ppm(pane["screen"])), 20, "pane text not maroon")
        self.shot("maroon-tahoma")

        self.menu(PRINT)
        self.dialog("the print dialog")
        self.app.key("Return")
        self.no_dialog_left()
        text, fonts, page1 = self.pdf()

        at = 0
        for line in self.lines:
            if not line.strip() or line in (LONG, "tab\there"):
                continue
            at = text.find(line, at)
            self.assertGreaterEqual(at, 0, f"{line!r} missing or out of order")
        self.assertRegex(text, r"tab\s+here")
        # The long line comes out broken over several printed lines.
        start = text.index("here", text.index("tab"))
        broken = text[text.index("\n", start):text.index(ROWS[0])]
        self.assertEqual("".join(broken.split()), LONG)
        self.assertGreaterEqual(broken.strip().count("\n"), 3)
        self.assertGreaterEqual(text.count("\f"), 2, "no page break")
        self.assertRegex(fonts, r"Tahoma-?Bold")
        self.assertGreater(reddish_pixels(page1), 50, "printed text not maroon")

        # The font dialog opens on the font chosen last time; cancel keeps it.
        self.app.click("SpeedButton1")
        dialog = self.dialog("the font dialog")
        shown = [self.child_text(dialog, cid) for cid in (CMB1, CMB2, CMB3)]
        self.app.key("Escape")
        self.no_dialog_left()
        self.assertEqual(shown, ["Tahoma", "Bold", "12"])

    def test_cancelled_print_prints_nothing_and_says_nothing(self):
        self.menu(PRINT)
        self.dialog("the print dialog")
        self.app.key("Escape")
        self.no_dialog_left()
        # A job is handed to CUPS before Print returns, so once the window
        # answers again CUPS knows every job it will ever get from it.
        self.app.wait_idle()
        self.assertEqual(cups_jobs(), [], "a job reached the queue")
        self.assertEqual(glob.glob(os.path.join(PDF_DIR, "*")), [])
        self.assertEqual(self.app.message_boxes(), [])


if __name__ == "__main__":
    unittest.main()
