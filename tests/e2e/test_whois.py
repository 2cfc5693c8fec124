"""Whois lookups typed by a user, against a whois server of the test's own that
records every byte it receives."""
import unittest

from harness import END, E2ETestCase, wait_for
from hosts import hosts_without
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
                    self.restart()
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


    def test_next_query_can_be_typed_at_once_after_a_lookup(self):
        # The box had the focus when the lookup disabled it; it gets it back.
        self.serve(Server(lines=SMITH_REPLY))
        self.app.lookup("smith")
        self.app.type("next")
        wait_for(lambda: self.app.combo()["text"] == "next", 10, "the typed text in the query box")

class ServerSelection(E2ETestCase):
    def test_each_server_item_connects_to_its_own_name(self):
        # Both names resolve to the same address here; take one away at a
        # time to see which name each radio item uses.
        for n, (missing, working) in enumerate([(0, 1), (1, 0)]):
            with self.subTest(unresolvable=WHOIS_SERVERS[missing]):
                if n:
                    self.restart()
                with hosts_without(WHOIS_SERVERS[missing]), Server(lines=["ok"]) as whoisd:
                    self.app.lookup("smith", function=0, server=working)
                    self.assertEqual(whoisd.received(1), [b"smith\r\n"])
                    self.app.lookup("smith", server=missing, wait_end=False)
                    box = self.app.wait_message_box()
                    self.assertEqual(box["texts"], ["11001: [11001] Host not found."])
                    self.assertEqual(whoisd.connection_count(), 1)


class WhoisReplies(E2ETestCase):
    """Awkward replies: each shows exactly its lines, CR dropped."""

    def check_reply(self, server, expected_lines):
        """One lookup against a running server."""
        self.app.lookup("smith")
        self.assertEqual(self.app.pane_lines(), transcript("smith", expected_lines))
        self.assertEqual(server.received(1), [b"smith\r\n"])

    def test_long_lines_are_cut_into_pieces_of_2048(self):
        # The limit counts the CR before the LF; the CR is dropped afterwards.
        cases = [
            (5000, ["A" * 2048, "A" * 2048, "A" * 904]),
            (2047, ["A" * 2047, ""]),  # 2048 with its CR: cut, then the LF alone
            (2046, ["A" * 2046]),
        ]
        for n, (length, pieces) in enumerate(cases):
            with self.subTest(length=length):
                if n:
                    self.restart()
                with Server(mode="longline", length=length) as server:
                    self.check_reply(server, [*pieces, "after"])
                if n == 0:
                    self.shot("long-line")

    def test_nul_byte_does_not_cut_the_line(self):
        self.serve(Server(lines=[b"before\x00after", "next"]))
        self.app.lookup("smith")
        line = self.app.pane_lines()[4]
        self.assertEqual(len(line), len("before?after"), repr(line))
        self.assertTrue(line.startswith("before") and line.endswith("after"), repr(line))
        self.assertNotEqual(line[6], "\0")
        self.assertEqual(self.app.pane_lines()[5], "next")

    def test_last_line_without_line_end_is_shown(self):
        with Server(mode="nolf", lines=["first", "last without LF"]) as server:
            self.check_reply(server, ["first", "last without LF"])

    def test_reply_in_odd_chunks(self):
        # Line ends split across reads, CR and LF in different segments.
        with Server(mode="chunks", lines=SMITH_REPLY) as server:
            self.check_reply(server, SMITH_REPLY)


if __name__ == "__main__":
    unittest.main()
