"""Finger lookups typed by a user, answered by Debian's real in.fingerd on
port 79 behind a recorder of the bytes it receives."""
import contextlib
import os
import subprocess
import tempfile
import unittest

from fingerd import BOB_PLAN, Fingerd, add_user_bob, remove_user_bob
from harness import END, E2ETestCase, wait_for


@contextlib.contextmanager
def hosts_without_whois_servers():
    """Only the finger host resolves, as on a machine that reaches no whois
    server by name (the sandbox's own mount namespace: nothing else sees it)."""
    with tempfile.NamedTemporaryFile("w", suffix=".hosts", delete=False) as f:
        f.write("127.0.0.1 localhost fingerhost\n")
    os.chmod(f.name, 0o644)
    subprocess.run(["mount", "--bind", f.name, "/etc/hosts"], check=True)
    try:
        yield
    finally:
        subprocess.run(["umount", "/etc/hosts"], check=True)
        os.unlink(f.name)


def reply_lines(raw: bytes):
    """fingerd's answer as the pane should show it: one line per LF, CR dropped."""
    text = raw.decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [l[:-1] if l.endswith("\r") else l for l in lines]


class FingerLookup(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bob_home = add_user_bob()

    @classmethod
    def tearDownClass(cls):
        remove_user_bob(cls.bob_home)
        super().tearDownClass()

    def test_user_and_host_are_trimmed_and_split_at_the_first_at(self):
        cases = [
            # typed, what fingerd receives, who is shown
            ("  bob @ gate ", b"bob\r\n", "Bob Tester"),
            ("@gate", b"\r\n", None),  # empty user: fingerd lists who is logged on
            ("bob@fingerhost", b"bob\r\n", "Bob Tester"),
        ]
        for n, (typed, sent, shows) in enumerate(cases):
            with self.subTest(typed=typed):
                if n:
                    self.app.kill()
                    self.app = self.start_app()
                with Fingerd() as fingerd:
                    self.app.lookup(typed, function=1)
                    self.assertEqual(fingerd.received(1), [sent])
                    answer = reply_lines(fingerd.finger_replies[0])
                self.assertEqual(self.app.pane_lines(),
                                 ["Looking up host information.", "Connecting to 127.0.0.1...",
                                  f"Looking up: {typed}", " ", *answer, " ", END])
                if shows:
                    self.assertTrue(any(shows in l for l in answer), answer)
                    for plan_line in BOB_PLAN.splitlines():
                        self.assertIn(plan_line, answer)
                combo = self.app.combo()
                self.assertEqual((combo["enabled"], combo["text"], combo["items"]),
                                 (True, "", [typed]))
                if n == 0:
                    self.shot("bob")

    def test_query_without_at_is_refused_and_cleared(self):
        with Fingerd() as fingerd:
            self.app.choose("LookFunction", 1)
            self.app.set_query("bob")
            self.app.key("Return")
            error = "Error:  You must enter a query in user@host format to use finger."
            self.app.wait_pane_ends(error)
            self.assertEqual(self.app.pane_lines(), [error])
            combo = self.app.combo()
            self.assertEqual((combo["enabled"], combo["text"], combo["items"]), (True, "", []))
            self.assertEqual(fingerd.connection_count(), 0)

    def test_finger_resolves_only_its_own_host(self):
        with hosts_without_whois_servers(), Fingerd() as fingerd:
            self.app.lookup("bob@fingerhost", function=1)
            self.assertEqual(fingerd.received(1), [b"bob\r\n"])
            answer = reply_lines(fingerd.finger_replies[0])
            self.assertTrue(any("Bob Tester" in l for l in answer), answer)
            self.assertEqual(self.app.pane_lines()[-len(answer) - 2:], [*answer, " ", END])
            # A whois lookup still needs its server's name, and says so.
            self.app.lookup("smith", function=0, wait_end=False)
            box = wait_for(lambda: self.app.message_boxes() and self.app.message_boxes()[0], 15,
                           "the error report")
            self.assertEqual(box["texts"], ["11001: [11001] Host not found."])
            self.app.click_window(box["buttons"][0]["hwnd"])


if __name__ == "__main__":
    unittest.main()
