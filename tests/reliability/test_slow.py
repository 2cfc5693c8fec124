"""Servers that take their time: one byte every few milliseconds, a reply that
never ends, a connection that never says anything. The window answers at once
throughout; Clear, Save As and the About box work mid-lookup; closing the
window ends the program promptly and cleanly."""
import statistics
import time
import unittest

from harness import ABOUT_CAPTION, ABOUT_CLASS, wait_for
from rig import (HANG_MS, CLEAR, CONNECTING, LOOKING, ReliabilityCase, Server, pieces, saved, shown,
                 transcript)

DRIP = ["Domain Name: DRIP.EXAMPLE", "one byte at a time", "", *[f"line {n}" for n in range(40)],
        "last line"]


class SlowServers(ReliabilityCase):
    def test_one_byte_every_few_milliseconds(self):
        server = self.serve(Server(mode="dripbytes", lines=DRIP, interval=0.005))
        self.app.lookup("smith", function=0, wait_end=False)
        pings = []
        while not self.app.combo()["enabled"]:
            pings.append(self.ping_ms())
            time.sleep(0.02)
        self.wait_ended()
        print(f"pings: {len(pings)}, median {statistics.median(pings):.1f} ms, "
              f"max {max(pings):.1f} ms")
        self.assertGreater(len(pings), 10)
        self.assertLess(max(pings), HANG_MS, pings)
        expected = transcript("smith", server.sent(0))
        self.assertEqual(pieces(server.sent(0)), [l.encode() for l in DRIP])
        self.assertEqual(self.pane_bytes(), shown(expected))
        self.assertEqual(self.save_and_read("drip.txt"), saved(expected))

    def test_lookup_that_never_ends(self):
        cases = [("sends and never closes", dict(lines=["first", "and no end"])),
                 ("accepts and says nothing", dict())]
        for n, (label, args) in enumerate(cases):
            with self.subTest(label):
                if n:
                    self.restart()
                server = self.serve(Server(mode="never", **args))
                self.app.lookup("smith", function=0, wait_end=False)
                expected = [l.encode() for l in (LOOKING, CONNECTING, "Looking up: smith", " ")]
                expected += [l.encode() for l in args.get("lines", [])]
                wait_for(lambda: self.pane_bytes() == shown(expected), 15, "what was sent")
                self.assertLess(self.ping_ms(), HANG_MS)

                self.assertEqual(self.save_and_read(f"never-{n}.txt"), saved(expected))
                self.app.click("SpeedButton2")
                about = wait_for(lambda: self.probe.find(ABOUT_CLASS, ABOUT_CAPTION), 10,
                                 "the About box")
                ok = [w for w in self.probe.call("tree", about)["windows"]
                      if w["class"] == "Button"]
                self.app.click_window(ok[0]["hwnd"])
                wait_for(lambda: not self.probe.call("clientrect", about)["visible"], 10,
                         "the About box to close")
                self.menu(CLEAR)
                wait_for(lambda: self.app.pane_lines() == [], 10, "the pane to empty")
                self.assertFalse(self.app.combo()["enabled"], "the lookup is still on")
                self.assertLess(self.ping_ms(), HANG_MS)

                started = time.monotonic()
                self.app.close_window()
                self.assertEqual(self.app.wait_exit(), 0)
                print(f"{label}: closed in {time.monotonic() - started:.2f} s")
                # The program closed its end: the server's session is over.
                self.assertEqual(server.received(1, timeout=10), [b"smith\r\n"])
                server.stop()


if __name__ == "__main__":
    unittest.main()
