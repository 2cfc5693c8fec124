"""Lookups that fail: no host, a host without a finger service, a name that
does not resolve. Each must leave the program ready for the next try."""
import unittest

from harness import E2ETestCase, wait_for
from whoisd import Server

LOOKING = "Looking up host information."


class LookupErrors(E2ETestCase):
    def wait_query_box_enabled(self):
        return wait_for(lambda: (lambda c: c if c["enabled"] else None)(self.app.combo()), 15,
                        "the query box to be enabled again")

    def test_empty_host_reports_102_and_ends_the_lookup(self):
        self.app.lookup("bob@", function=1, wait_end=False)
        self.wait_query_box_enabled()
        self.assertEqual(self.app.pane_lines(), [
            LOOKING,
            "Winsock error: 102: The RemoteHost address is invalid (0.0.0.0).",
            "Connecting to ...",
        ])
        combo = self.app.combo()
        self.assertEqual((combo["text"], combo["items"]), ("bob@", []))

    def test_refused_connection_is_reported_and_ends_the_lookup(self):
        # Nothing listens on port 79 of fingerhost (127.0.0.1) in this sandbox.
        self.app.lookup("bob@fingerhost", function=1, wait_end=False)
        self.app.wait_pane_ends("Winsock error: [10061] Connection refused.")
        self.wait_query_box_enabled()
        self.assertEqual(self.app.pane_lines(), [
            LOOKING, "Connecting to 127.0.0.1...", "Winsock error: [10061] Connection refused.",
        ])
        combo = self.app.combo()
        self.assertEqual((combo["text"], combo["items"]), ("bob@fingerhost", []))
        # The program is ready for the next lookup.
        with Server(lines=["still here"]) as whoisd:
            self.app.lookup("smith", function=0)
            self.assertEqual(whoisd.received(1), [b"smith\r\n"])

    def test_unresolvable_host_shows_the_error_report(self):
        # The host part is everything after the first "@", so "gate@x" is a
        # name of its own, and no such name resolves.
        for n, typed in enumerate(["bob@nosuchhost", "bob@gate@x"]):
            with self.subTest(typed=typed):
                if n:
                    self.app.kill()
                    self.app = self.start_app()
                self.app.lookup(typed, function=1, wait_end=False)
                box = self.app.wait_message_box()
                if n == 0:
                    self.shot("message-box")
                self.assertEqual(box["caption"], "Morvane")
                self.assertEqual(self.app.message_box_icon(box), "stop")
                self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
                self.assertEqual(box["texts"], ["11001: [11001] Host not found."])
                self.app.click_window(box["buttons"][0]["hwnd"])
                wait_for(lambda: not self.app.message_boxes(), 10, "the message box to close")
                combo = self.app.combo()
                self.assertEqual((combo["enabled"], combo["text"], combo["items"]),
                                 (True, typed, []))
                self.assertEqual(self.app.pane_lines(), [LOOKING])


if __name__ == "__main__":
    unittest.main()
