"""The rdap function against HTTPS servers of the test's own (tests/fixtures/
rdapd.py): IANA's bootstrap files, a registry whose domain answer links to the
registrar's record, a regional registry's network and AS answers, an IDN, and
the failures: error objects, no bootstrap entry, an untrusted certificate, one
for another name,
redirects to http and too many, broken, deep and oversized JSON, a server that
stalls until Esc; and the switch between the three functions."""
import time
import unittest

from harness import END, E2ETestCase, WaitTimeout, wait_for
import rdapd
from rdapd import (BROKEN, IANA, MISMATCHED_NAME, REDIRECTOR, REGISTRAR, REGISTRY, RIR,
                   UNTRUSTED_NAME)
from whoisd import Server

LOOKING = "Looking up host information."
STOPPED = "-Lookup stopped.-"
RDAP = 2  # LookFunction's item


def pane_bytes(text):
    """A line as the probe reads the pane: its bytes, one character each."""
    return text.encode("utf-8").decode("latin-1")


class RdapCase(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.servers = rdapd.RdapServers().start()

    @classmethod
    def tearDownClass(cls):
        cls.servers.stop()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.servers.requests.clear()

    def rdap(self, query, last=END):
        self.app.lookup(query, function=RDAP, wait_end=False)
        return self.app.wait_pane_ends(last, timeout=60)

    def rdap_fails(self, query, error_start):
        """A lookup that ends with an error line and the query kept in the box."""
        self.app.lookup(query, function=RDAP, wait_end=False)
        try:
            lines = wait_for(lambda: (lambda l: l if l and l[-1].startswith(error_start) and
                                      self.app.combo()["enabled"] else None)(self.app.pane_lines()),
                             60, f"a line starting {error_start!r}")
        except WaitTimeout as e:
            raise WaitTimeout(f"{e}; pane: {self.app.pane_lines()}") from None
        self.assertEqual(self.app.combo()["text"], query)
        self.assertEqual(self.app.combo()["items"], [])
        return lines

    def after_header(self, lines, url, query):
        at = lines.index(f"Connecting to {url}...")
        self.assertEqual(lines[at - 1], LOOKING)
        self.assertEqual(lines[at + 1:at + 3], [f"Looking up: {query}", " "])
        return lines[at + 3:]


class RdapAnswers(RdapCase):
    def test_domain_with_its_registrar_referral(self):
        lines = self.rdap("morvane.example")
        registry = f"https://{REGISTRY}/rdap/domain/morvane.example"
        registrar = f"https://{REGISTRAR}/rdap/domain/morvane.example"
        body = self.after_header(lines, registry, "morvane.example")
        referral = body.index(f"Following referral to {registrar}.")
        self.assertEqual(body[referral - 1], " ")
        self.assertEqual(body[:3], ["Object class: domain", "Handle: MORVANE-EXAMPLE",
                                    "LDH name: morvane.example"])
        for line in ["Nameserver: ns1.example-registrar.test", "DNSSEC: unsigned delegation",
                     "Entity: 9999", "  Role: registrar", "Notice: Terms of Use",
                     f"Link: {registrar} (related)"]:
            self.assertIn(line, body[:referral])
        registrar_lines = body[referral + 1:]
        self.assertEqual(registrar_lines[-2:], [" ", END])
        for line in ["Object class: domain", "Whois server: whois.example-registrar.test",
                     "  Name: Ren\u00e9e M\u00fcller", "  Address: Hauptstra\u00dfe 1",
                     "    80331 M\u00fcnchen", "  Entity: MV-ABUSE", "    Role: abuse"]:
            self.assertIn(pane_bytes(line), registrar_lines)
        self.assertNotIn(pane_bytes("  Name: Ren\u00e9e M\u00fcller"), body[:referral])
        combo = self.app.combo()
        self.assertEqual((combo["text"], combo["items"], combo["enabled"]),
                         ("", ["morvane.example"], True))
        # The README's picture: the view from the referral line down.
        self.app.click("OutputWindow")
        self.app.key("ctrl+End", *["Up"] * (len(registrar_lines) + 2))
        self.shot("domain")

        # One request to each server, and the bootstrap file once a run.
        self.assertEqual(self.servers.asked(IANA), ["/rdap/dns.json"])
        self.assertEqual(self.servers.asked(REGISTRAR), ["/rdap/domain/morvane.example"])
        self.rdap("missing.example", END)
        self.assertEqual(self.servers.asked(IANA), ["/rdap/dns.json"])

    def test_networks_as_numbers_and_an_idn(self):
        cases = [
            ("192.0.2.0/24", f"https://{RIR}/rdap/ip/192.0.2.0/24",
             ["Object class: ip network", "Start address: 192.0.2.0", "End address: 192.0.2.255",
              "CIDR: 192.0.2.0/24", "Country: AU", "Entity: XXXX"]),
            ("2001:db8::1", f"https://{RIR}/rdap/ip/2001:db8::1",
             ["IP version: v6", "CIDR: 2001:db8::/48", "Name: NET6-2001-DB8"]),
            ("AS64496", f"https://{RIR}/rdap/autnum/64496",
             ["Object class: autnum", "Start AS number: 64496", "End AS number: 64511",
              "  Role: technical"]),
            # Typed as its U-label; asked as its A-label, as the system converts it.
            ("f\u00f3o.example", f"https://{REGISTRY}/rdap/domain/xn--fo-5ja.example",
             ["LDH name: xn--fo-5ja.example", pane_bytes("Unicode name: f\u00f3o.example"),
              "DS key tag: 12345", "  IPv6 address: 2001:db8::123"]),
        ]
        for query, url, expected in cases:
            with self.subTest(query=query):
                # The query box is ANSI: the probe reads it back as code page 1252.
                shown = query.encode("cp1252").decode("latin-1")
                body = self.after_header(self.rdap(query), url, shown)
                for line in expected:
                    self.assertIn(line, body)
        self.assertEqual(sorted(p for p in self.servers.asked(IANA)),
                         ["/rdap/asn.json", "/rdap/dns.json", "/rdap/ipv4.json",
                          "/rdap/ipv6.json"])

    def test_error_answers_end_the_lookup_with_their_reason(self):
        cases = [
            ("missing.example",
             ["RDAP error: 404 Not Found", "  Domain not found",
              "  The domain you asked for is not registered here.", "  Check the spelling."]),
            ("invalid.broken",
             ["RDAP error: the answer is not valid JSON (at byte 45: syntax error while parsing "
              "value - invalid literal; last read: '\"ldhName\": tru}')."]),
            ("deep.broken", ["RDAP error: the answer nests deeper than 64 levels (at byte 99)."]),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                lines = self.rdap(query)
                self.assertEqual(lines[-len(expected) - 2:], expected + [" ", END])
                self.assertEqual(lines[-len(expected) - 4:-len(expected) - 2],
                                 [f"Looking up: {query}", " "])
                self.assertEqual(self.app.combo()["items"][-1], query)


class RdapRefusals(RdapCase):
    def test_what_is_not_asked_or_not_trusted_shows_nothing_of_a_server(self):
        cases = [
            ("not a query!", "Error:  For rdap, enter an IP address", None),
            ("morvane.nowhere", "No RDAP service is known for morvane.nowhere.", None),
            # Windows names the certificate's fault (12175); Wine's TLS says only that
            # the secure channel failed (12157). Refused either way: nothing got through.
            ("morvane.untrusted", "RDAP error: the s", UNTRUSTED_NAME),
            ("morvane.wrongname", "RDAP error: the s", MISMATCHED_NAME),
            ("tohttp.redirect",
             f"RDAP error: the server redirected to a URL that is not https: "
             f"http://{REGISTRY}/rdap/domain/morvane.example.", REDIRECTOR),
            ("hop6.redirect", "RDAP error: more than 5 redirects.", REDIRECTOR),
            ("big.broken", "RDAP error: the answer is larger than 16 MiB.", BROKEN),
            ("bigstream.broken", "RDAP error: the answer is larger than 16 MiB.", BROKEN),
        ]
        for query, error, host in cases:
            with self.subTest(query=query):
                self.restart()
                self.servers.requests.clear()
                lines = self.rdap_fails(query, error)
                self.assertEqual(lines[-1].startswith(error), True, lines[-1])
                # Nothing of an answer: no "Looking up:" line, no object's lines.
                self.assertFalse([l for l in lines if l.startswith(("Looking up: ", "Object"))],
                                 lines)
                if host is None:
                    self.assertFalse([r for r in self.servers.requests if r[0] != IANA])
                if host in (UNTRUSTED_NAME, MISMATCHED_NAME):
                    self.assertEqual(self.servers.asked(host), [])  # no HTTP got through
                if query == "hop6.redirect":
                    self.assertEqual(len(self.servers.asked(REDIRECTOR)), 6)
                if query == "not a query!":
                    self.assertEqual(lines, ["Error:  For rdap, enter an IP address (with an "
                                             "optional /prefix), an AS number or a domain name."])

    def test_redirects_within_the_limit_are_followed(self):
        for hops in (2, 5):
            with self.subTest(hops=hops):
                query = f"hop{hops}.redirect"
                body = self.after_header(self.rdap(query),
                                         f"https://{REDIRECTOR}/rdap/domain/{query}", query)
                self.assertIn(f"Remark: Reached after {hops} redirects", body)

    def test_esc_stops_a_server_that_stalls_and_the_next_lookup_works(self):
        self.app.lookup("stall.broken", function=RDAP, wait_end=False)
        wait_for(self.servers.stalled.is_set, 60, "the stalling request")
        self.assertFalse(self.app.combo()["enabled"])
        self.app.key("Escape")
        wait_for(lambda: self.app.combo()["enabled"] and self.app.pane_last_line() == STOPPED,
                 15, "the lookup to stop")
        lines = self.app.pane_lines()
        self.assertEqual(lines[-4:], [LOOKING, f"Connecting to https://{BROKEN}/rdap/domain/"
                                      "stall.broken...", " ", STOPPED])
        self.assertEqual(self.app.combo()["text"], "stall.broken")
        self.shot("stopped")
        # Its answer, when it comes after all, belongs to no lookup: nothing of it shows.
        self.servers.release_stall()
        wait_for(self.servers.stall_answered.is_set, 30, "the stalled server's answer")
        time.sleep(1)
        self.app.wait_idle()
        self.assertEqual(self.app.pane_lines(), lines)
        lines = self.rdap("morvane.example")
        self.assertEqual(lines.count(STOPPED), 1)
        self.assertIn("Handle: MORVANE-EXAMPLE", lines)


class Switching(RdapCase):
    def test_whois_finger_and_rdap_each_keep_their_own_rules(self):
        app = self.app
        with Server(lines=["whois reply"]):
            lines = app.lookup("smith", function=0)
        self.assertIn("whois reply", lines)
        lines = self.rdap("morvane.example")
        self.assertIn("Handle: MORVANE-EXAMPLE", lines)
        # finger still asks for user@host; rdap takes the same text as a name.
        app.lookup("morvane.example", function=1, wait_end=False)
        wait_for(lambda: app.pane_last_line().startswith("Error:  You must enter"), 15,
                 "finger's error")
        with Server(lines=["whois again"]):
            lines = app.lookup("smith", function=0)
        self.assertEqual(lines[-3:], ["whois again", " ", END])
        self.assertEqual(app.combo()["items"], ["smith", "morvane.example", "smith"])


if __name__ == "__main__":
    unittest.main()
