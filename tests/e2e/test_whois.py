"""Whois lookups typed by a user, against a whois server of the test's own that
records every byte it receives."""
import unittest

from harness import END, E2ETestCase
from whoisd import Server

SMITH_REPLY = [
    "Domain Name: SMITH.EXAMPLE",
    "Registrar: Example Registrar, Inc.",
    "",
    "   indented line with  two  spaces",
    ">>> Last update of whois database: 2026-12-30T05:00:00Z <<<",
]

WHOIS_SERVERS = ["whois.internic.net", "whois.apnic.net"]


def transcript(query, reply):
    return ["Looking up host information.", "Connecting to 127.0.0.1...",
            f"Looking up: {query}", " ", *reply, " ", END]


class WhoisLookup(E2ETestCase):
    def test_transcript_from_each_server(self):
        # Both server names resolve to 127.0.0.1 in the sandbox; each radio
        # item must lead to a full lookup and the query reaching port 43.
        cases = [(0, "smith"), (1, "smith"), (0, "bob@example")]  # "@" means nothing to whois
        for n, (server, query) in enumerate(cases):
            with self.subTest(server=WHOIS_SERVERS[server], query=query):
                if n:
                    self.app.kill()
                    self.app = self.start_app()
                with Server(lines=SMITH_REPLY) as whoisd:
                    self.app.lookup(query, function=0, server=server)
                    self.assertEqual(self.app.pane_lines(), transcript(query, SMITH_REPLY))
                    self.assertEqual(whoisd.received(1), [query.encode() + b"\r\n"])
                combo = self.app.combo()
                self.assertTrue(combo["enabled"])
                self.assertEqual(combo["text"], "")
                self.assertEqual(combo["items"], [query])
                if n == 0:
                    self.shot("smith")

    def test_empty_query_sends_bare_line_end_and_adds_empty_entry(self):
        whoisd = self.serve(Server(lines=["no query given"]))
        self.app.lookup("")
        self.assertEqual(self.app.pane_lines(), transcript("", ["no query given"]))
        self.assertEqual(whoisd.received(1), [b"\r\n"])
        self.assertEqual(self.app.combo()["items"], [""])

    def test_same_query_twice_gives_two_equal_history_entries(self):
        whoisd = self.serve(Server(lines=SMITH_REPLY))
        self.app.lookup("smith")
        self.app.lookup("smith")
        self.assertEqual(self.app.pane_lines(), transcript("smith", SMITH_REPLY) * 2)
        self.assertEqual(whoisd.received(2), [b"smith\r\n"] * 2)
        self.assertEqual(self.app.combo()["items"], ["smith", "smith"])


class WhoisReplies(E2ETestCase):
    """Awkward replies: each shows exactly its lines, CR dropped."""

    def check_reply(self, server, expected_lines):
        self.serve(server)
        self.app.lookup("smith")
        self.assertEqual(self.app.pane_lines(), transcript("smith", expected_lines))
        self.assertEqual(server.received(1), [b"smith\r\n"])

    def test_long_line_is_cut_into_pieces_of_2048(self):
        # 5000 bytes, then CR LF: pieces of 2048, 2048 and 904 (+CR, dropped).
        self.check_reply(Server(mode="longline", length=5000),
                         ["A" * 2048, "A" * 2048, "A" * 904, "after"])
        self.shot("long-line")

    def test_last_line_without_line_end_is_shown(self):
        self.check_reply(Server(mode="nolf", lines=["first", "last without LF"]),
                         ["first", "last without LF"])

    def test_reply_in_odd_chunks(self):
        # Line ends split across reads, CR and LF in different segments.
        self.check_reply(Server(mode="chunks", lines=SMITH_REPLY), SMITH_REPLY)


if __name__ == "__main__":
    unittest.main()
