"""Servers that close, refuse, reset or send every byte value: each lookup ends,
the pane shows exactly what arrived (by the line rules), and Save As writes it
back byte for byte."""
import unittest

from harness import wait_for
from rig import (CONNECTING, LOOKING, REFUSED_LINE, RESET_LINE, ReliabilityCase, Server, pieces,
                 saved, shown, transcript)

ROTATIONS = (0, 1, 10, 13, 200, 255)
# All 256 values, rotated so each lands at a different place in a line: NUL
# first, CR last before an LF, LF inside what would be one line, ...
ALL_BYTES = [bytes(range(256))[k:] + bytes(range(256))[:k] for k in ROTATIONS]
REPLY = ["Domain Name: RESET.EXAMPLE", *[f"line {n} of a reply cut short" for n in range(40)]]


class HostileServers(ReliabilityCase):
    def check_integrity(self, expected, label):
        """The pane as WM_GETTEXT gives it, then the file Save As writes."""
        self.assertEqual(self.pane_bytes(), shown(expected))
        self.assertEqual(self.save_and_read(f"{label}.txt"), saved(expected))
        self.assertEqual(self.pane_bytes(), shown(expected), "saving changed the pane")

    def test_replies_end_the_lookup_and_arrive_whole(self):
        cases = [
            ("closes at once", dict(mode="close"), None),
            ("resets mid-reply", dict(mode="reset", lines=REPLY), RESET_LINE),
            ("every byte value", dict(lines=ALL_BYTES), None),
            ("every byte value, no line end", dict(lines=ALL_BYTES, final_eol=False), None),
        ]
        for n, (label, server_args, error) in enumerate(cases):
            with self.subTest(label):
                if n:
                    self.restart()
                server = self.serve(Server(**server_args))
                self.app.lookup("smith", function=0, wait_end=False)
                self.wait_ended()
                sent = server.sent(0)
                expected = transcript("smith", sent, error)
                self.check_integrity(expected, label.replace(" ", "-").replace(",", ""))
                combo = self.app.combo()
                self.assertEqual((combo["enabled"], combo["text"], combo["items"]),
                                 (True, "", ["smith"]))
                server.stop()
                self.assertEqual(server.received(1), [b"smith\r\n"])

    def test_reset_after_a_burst_shows_an_unbroken_prefix(self):
        # The reset overtakes data still on its way: the lines shown must be
        # the start of what was sent, with nothing missing or changed before
        # the point where it stopped.
        server = self.serve(Server(mode="burstreset", count=50000))
        self.app.lookup("smith", function=0, wait_end=False)
        self.wait_ended(timeout=60)
        lines = self.pane_bytes().split(b"\r\n")
        head, body, tail = lines[:4], lines[4:-3], lines[-3:]
        self.assertEqual(head, transcript("smith", b"")[:4])
        self.assertEqual(tail, [RESET_LINE.encode(), b" ", b"-End of information.-"])
        sent = pieces(server.sent(0))
        self.assertLessEqual(len(body), len(sent))
        if body:
            self.assertEqual(body[:-1], sent[:len(body) - 1])
            self.assertTrue(sent[len(body) - 1].startswith(body[-1]), body[-1])
        print(f"{len(body)} of {len(sent)} lines arrived before the reset")
        self.assertEqual(self.save_and_read("burst.txt"), saved(lines))

    def test_refused_keeps_the_query_and_the_next_lookup_works(self):
        # Nothing listens on port 43 yet.
        self.app.lookup("smith", function=0, wait_end=False)
        self.app.wait_pane_ends(REFUSED_LINE)
        wait_for(lambda: self.app.combo()["enabled"], 10, "the box enabled")
        expected = [l.encode() for l in (LOOKING, CONNECTING, REFUSED_LINE)]
        self.check_integrity(expected, "refused")
        combo = self.app.combo()
        self.assertEqual((combo["text"], combo["items"]), ("smith", []))
        server = self.serve(Server(lines=["now it answers"]))
        self.app.click("QueryItem", x=20)  # Save As left the focus elsewhere
        self.app.key("End", "Return")  # the kept query, once more
        self.wait_ended()
        self.assertEqual(self.pane_bytes(),
                         shown(expected + transcript("smith", server.sent(0))))


if __name__ == "__main__":
    unittest.main()
