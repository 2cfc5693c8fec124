"""Printing while the queue misbehaves (run by tests/print/with-cups.sh, whose
private CUPS has the PDF queue): stopped, and refusing jobs. Wine hands a job
to CUPS only when the document ends, so these are the two states a queue can
be in when the program gives it a job. The program finishes cleanly or reports
the failure; it never hangs, and the pane stays as it was."""
import glob
import os
import subprocess
import time
import unittest

from harness import wait_for
from rig import HANG_MS, PRINT, ReliabilityCase, Server, shown, transcript

PDF_DIR = os.environ.get("MORVANE_PDF_DIR")
ROWS = [f"row {n:05d} " + "text " * 10 for n in range(1500)]  # some twenty pages


def cups(*args):
    subprocess.run(list(args), check=True, timeout=30, capture_output=True)


def jobs():
    out = subprocess.run(["lpstat", "-o", "PDF"], capture_output=True, timeout=30, text=True)
    return [l for l in out.stdout.splitlines() if l.strip()]


@unittest.skipUnless(PDF_DIR, "needs the PDF queue of tests/print/with-cups.sh")
class StoppedQueue(ReliabilityCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(subprocess.run, ["cupsenable", "PDF"], timeout=30)
        self.addCleanup(subprocess.run, ["cupsaccept", "PDF"], timeout=30)
        # One CUPS serves every test here: a job left held must not print into the next.
        self.addCleanup(subprocess.run, ["cancel", "-a", "PDF"], timeout=30)
        server = self.serve(Server(lines=ROWS))
        self.app.lookup("smith", function=0, wait_end=False)
        self.wait_ended(timeout=60)
        self.expected = shown(transcript("smith", server.sent(0)))
        self.assertEqual(self.pane_bytes(), self.expected)

    def print_pane(self):
        """Print from the popup menu, OK in the print dialog. Returns the texts
        of an error report, or None when it finished without one."""
        self.menu(PRINT)
        self.dialog("the print dialog")
        # OK without waiting for the window: it is busy writing the job.
        subprocess.run(["xdotool", "key", "Return"], check=True, timeout=30)
        started = time.monotonic()
        # Done when the window answers again with no print dialog up; an error
        # report may be up instead.
        def ended():
            if not self.app.probe.call("ping", self.app.hwnd, timeout=30)["ok"]:
                return None
            boxes = [b for b in self.app.message_boxes() if b["caption"] != "Print"]
            return boxes[0] if boxes else (not self.app.message_boxes() and "done")
        box = wait_for(ended, 120, "the print to end")
        print(f"print ended after {time.monotonic() - started:.1f} s: "
              f"{'no report' if box == 'done' else box['texts']}")
        texts = None
        if box != "done":
            texts = box["texts"]
            self.app.click_window(box["buttons"][0]["hwnd"])
            self.no_dialog_left()
        self.assertLess(self.ping_ms(), HANG_MS)
        self.assertEqual(self.pane_bytes(), self.expected)
        return texts

    def test_stopped_queue_holds_the_job_and_prints_it_when_started(self):
        cups("cupsdisable", "PDF")
        self.assertIsNone(self.print_pane())
        wait_for(lambda: len(jobs()) == 1, 30, "the job waiting in the stopped queue")
        self.assertEqual(glob.glob(os.path.join(PDF_DIR, "*.pdf")), [])
        # Started again, the queue prints it: every row, in order.
        cups("cupsenable", "PDF")
        done = wait_for(lambda: glob.glob(os.path.join(PDF_DIR, "*.pdf.done")), 120,
                        "the held job's PDF")
        with open(done[0][:-len(".done")] + ".txt", encoding="latin-1") as f:
            text = f.read()
        at = 0
        for n in (0, len(ROWS) // 2, len(ROWS) - 1):
            row = f"row {n:05d}"
            at = text.find(row, at)
            self.assertGreaterEqual(at, 0, f"{row!r} missing or out of order")

    def test_queue_refusing_jobs_is_reported(self):
        cups("cupsreject", "PDF")
        texts = self.print_pane()
        self.assertEqual(jobs(), [])
        self.assertIsNotNone(texts, "a refused job ended as if it had printed")
        self.assertEqual(len(texts), 1)
        self.assertTrue(texts[0].startswith("Could not "), texts)

if __name__ == "__main__":
    unittest.main()
