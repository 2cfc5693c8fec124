"""Replies far bigger than any whois answer: a 10 MB line with no LF and a
million short lines. The window keeps answering while they stream, every
byte arrives as the line rules say, memory stays near one copy of the text,
and Save As writes it all."""
import statistics
import time
import unittest

from harness import ABOUT_CAPTION, ABOUT_CLASS, END, wait_for, xdotool
from rig import HANG_MS, LIMIT, ReliabilityCase, Server, saved, shown, transcript

BIG = 10 * 1024 * 1024 + 1000  # 5120 pieces of 2048 and a rest
MILLION = 1_000_000


class Bulk(ReliabilityCase):
    def stream(self, server, timeout):
        """Starts the lookup and pings the window until it ends; returns the pings (ms)."""
        self.app.lookup("smith", function=0, wait_end=False)
        pings, deadline = [], time.monotonic() + timeout
        # The box is disabled until the lookup ends.
        while time.monotonic() < deadline and not self.app.combo()["enabled"]:
            pings.append(self.ping_ms())
            time.sleep(0.05)
        self.wait_ended(timeout=30)
        return pings

    def check_pings(self, pings):
        print(f"pings: {len(pings)}, median {statistics.median(pings):.1f} ms, "
              f"max {max(pings):.1f} ms")
        self.assertGreater(len(pings), 5)
        self.assertLess(max(pings), HANG_MS, pings)

    def check_all(self, server, name):
        expected = transcript("smith", server.sent(0))
        self.assertEqual(self.pane_bytes(), shown(expected))
        self.assertEqual(self.save_and_read(name), saved(expected))
        return expected

    def test_ten_megabyte_line(self):
        before = self.counters()
        server = self.serve(Server(mode="bigline", size=BIG))
        self.check_pings(self.stream(server, 120))
        after = self.counters()
        expected = self.check_all(server, "bigline.txt")
        pieces = expected[4:-2]
        self.assertEqual([len(p) for p in pieces], [LIMIT] * 5120 + [1000])
        grown = after["pagefile"] - before["pagefile"]
        print(f"memory: private bytes {before['pagefile']} -> {after['pagefile']} "
              f"(+{grown}), RSS {before['rss_kb']} -> {after['rss_kb']} kB")
        # One copy of the text (10 MB) and the line index; not a copy per piece
        # or a whole-line buffer on top.
        self.assertLess(grown, BIG + (16 << 20))

    def test_million_lines(self):
        before = self.counters()
        server = self.serve(Server(mode="million", count=MILLION, lifetime=300))
        self.check_pings(self.stream(server, 240))
        after = self.counters()
        lines = self.app.probe.call("lines", self.app.hwnd_of("OutputWindow"))["count"]
        self.assertEqual(lines, 4 + MILLION + 2)
        expected = self.check_all(server, "million.txt")
        self.assertEqual(expected[-3], b"line %d" % (MILLION - 1))
        self.assertEqual(expected[-1], END.encode())
        grown = after["pagefile"] - before["pagefile"]
        print(f"memory: private bytes {before['pagefile']} -> {after['pagefile']} (+{grown}), "
              f"RSS {before['rss_kb']} -> {after['rss_kb']} kB")
        # The text, a small index entry per line, and room to spare.
        self.assertLess(grown, sum(map(len, expected)) + 12 * len(expected) + (16 << 20))

    def centre(self, name):
        # Asked before the flood: the window tree carries the pane's text.
        c = self.app.control(name)
        return c["client_origin"][0] + c["client"][2] // 2, c["client_origin"][1] + c["client"][3] // 2

    @staticmethod
    def click_now(x, y):
        """A click that does not wait for the program to go idle: in a flood
        it never does (the harness's clicks would wait out their timeouts)."""
        xdotool("mousemove", x - 1, y, "mousemove", x, y, "click", 1)

    def test_input_and_closing_in_a_flood(self):
        # A server that never stops sending: the window answers messages and
        # the user's clicks and keys throughout, and closing it mid-flood ends
        # the program at once and cleanly.
        about_button, label = self.centre("SpeedButton2"), self.centre("Label1")
        server = self.serve(Server(mode="flood", lifetime=120))
        self.app.lookup("smith", function=0, wait_end=False)
        pings, until = [], time.monotonic() + 2
        while time.monotonic() < until:
            pings.append(self.ping_ms())
            time.sleep(0.05)
        self.check_pings(pings)

        started = time.monotonic()
        self.click_now(*about_button)
        about = wait_for(lambda: self.probe.find(ABOUT_CLASS, ABOUT_CAPTION), 10, "the About box")
        opened = time.monotonic() - started
        xdotool("key", "alt+F4")  # to the About box, the active window
        wait_for(lambda: not self.probe.call("clientrect", about)["visible"], 10,
                 "the About box to close")
        self.assertFalse(self.app.combo()["enabled"], "the flood ended by itself")
        lines = self.app.probe.call("lines", self.app.hwnd_of("OutputWindow"))["count"]
        self.assertGreater(lines, 10000)

        self.click_now(*label)
        started = time.monotonic()
        xdotool("key", "alt+F4")
        self.assertEqual(self.app.wait_exit(10), 0)
        closed = time.monotonic() - started
        print(f"{lines} lines; About box after {opened:.2f} s; ended {closed:.2f} s after Alt+F4")
        # Hangs only: a loaded machine stretches both (Wine alone takes ~2 s to close).
        self.assertLess(opened, 10.0)
        self.assertLess(closed, 10.0)
        server.received(1, timeout=10)  # the program's end of the connection is closed

if __name__ == "__main__":
    unittest.main()
