"""Replies far bigger than any whois answer: a 10 MB line with no LF and a
million short lines. The window keeps answering while they stream, every
byte arrives as the line rules say, memory stays near one copy of the text,
and Save As writes it all."""
import statistics
import time
import unittest

from harness import END
from rig import LIMIT, ReliabilityCase, Server, saved, shown, transcript

BIG = 10 * 1024 * 1024 + 1000  # 5120 pieces of 2048 and a rest
MILLION = 1_000_000
PING_LIMIT_MS = 200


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
        self.assertLess(max(pings), PING_LIMIT_MS, pings)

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


if __name__ == "__main__":
    unittest.main()
