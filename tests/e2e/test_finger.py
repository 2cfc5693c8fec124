"""Finger lookups typed by a user, answered by Debian's real in.fingerd on
port 79 behind a recorder of the bytes it receives."""
import pwd
import struct
import unittest

from fingerd import BOB_PLAN, Fingerd, add_user_bob, remove_user_bob
from harness import END, E2ETestCase, wait_for
from hosts import hosts_without

UTMP = "/var/run/utmp"
USER_PROCESS = 7
# glibc's struct utmp on this machine: type, pid, line, id, user, host, exit
# status, session, time, address, reserved.
UTMP_RECORD = struct.Struct("<h2xi32s4s32s256shhiii4i20s")


def reply_lines(raw: bytes):
    """fingerd's answer as the pane should show it: one line per LF, CR dropped."""
    text = raw.decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [l[:-1] if l.endswith("\r") else l for l in lines]


def known(user):
    try:
        pwd.getpwnam(user)
        return True
    except KeyError:
        return False


def logged_on():
    """Who finger lists, read from utmp here on our own: its USER_PROCESS entries
    of known users; nobody when there is no utmp."""
    try:
        with open(UTMP, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    users = []
    for at in range(0, len(data) - UTMP_RECORD.size + 1, UTMP_RECORD.size):
        record = UTMP_RECORD.unpack_from(data, at)
        user = record[4].split(b"\0", 1)[0].decode("latin-1")
        if record[0] == USER_PROCESS and user and known(user):
            users.append(user)
    return users


def check_who_is_on(test, answer):
    """fingerd's answer to an empty user: the short list of who is logged on, or
    its own words for nobody. Which of the two is due, utmp says, not the answer."""
    users = logged_on()
    if not users:
        test.assertEqual(answer, ["No one logged on."])
        return
    test.assertGreaterEqual(len(answer), 2, answer)
    for column in ("Login", "Name", "Tty", "Idle", "Login Time"):
        test.assertIn(column, answer[0])
    # One row per login; a long name may be cut to the column's width.
    logins = [l.split()[0] for l in answer[1:] if l.strip()]
    for user in users:
        test.assertTrue(any(user.startswith(login) for login in logins), (user, answer))
    for login in logins:
        test.assertTrue(any(user.startswith(login) for user in users), (login, users))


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
                # fingerd says something to every query: nothing back means it failed.
                self.assertNotEqual(answer, [], "in.fingerd sent nothing")
                self.assertEqual(self.app.pane_lines(),
                                 ["Looking up host information.", "Connecting to 127.0.0.1...",
                                  f"Looking up: {typed}", " ", *answer, " ", END])
                if shows is None:
                    check_who_is_on(self, answer)
                else:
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
        # As on a machine that reaches no whois server by name.
        with hosts_without("whois.internic.net", "whois.apnic.net"), Fingerd() as fingerd:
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
