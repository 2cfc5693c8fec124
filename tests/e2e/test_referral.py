"""Whois referrals: a reply that names another whois server sends the lookup on
there. Several whois servers of the test's own, each at a loopback address of
its own that the sandbox's hosts file names; the first is the built-in
whois.internic.net at 127.0.0.1."""
import time
import unittest

from harness import END, E2ETestCase, wait_for
from hosts import hosts_with
from whoisd import Server

LOOKING = "Looking up host information."
STOPPED = "-Lookup stopped.-"
FIRST = "127.0.0.1"  # whois.internic.net in the sandbox
NAMES = {
    "whois.markmonitor.com": "127.0.0.2",
    "whois.ripe.net": "127.0.0.3",
    "rwhois.example.net": "127.0.0.4",
    "whois.refusing.test": "127.0.0.5",  # nothing listens there
    **{f"whois{n}.chain.test": f"127.0.0.{10 + n}" for n in range(2, 7)},
}

REGISTRY = [
    "   Domain Name: GOOGLE.COM",
    "   Registry Domain ID: 2138514_DOMAIN_COM-VRSN",
    "   Registrar WHOIS Server: whois.markmonitor.com",
    "   Registrar URL: http://www.markmonitor.com",
    "   Name Server: NS1.GOOGLE.COM",
    ">>> Last update of whois database: 2026-12-30T05:00:00Z <<<",
]
# The registrar names itself: the chain ends with it.
REGISTRAR = [
    "Domain Name: google.com",
    "Registrar WHOIS Server: whois.markmonitor.com",
    "Registrar: MarkMonitor, Inc.",
    "Registrant Organization: Google LLC",
    "Registrant Street1:Whois Server:whois.iana.org",
]


def asked(address, query, reply, referral=None):
    """The lines of one server of a chain; `referral` the text of the line that
    sends the lookup there (none for the first server)."""
    lead = [" ", f"Following referral to {referral}."] if referral else []
    return [*lead, LOOKING, f"Connecting to {address}...", f"Looking up: {query}", " ", *reply]


class ReferralCase(E2ETestCase):
    def setUp(self):
        self.enterContext(hosts_with(NAMES))
        super().setUp()

    def whoisd(self, lines, host=FIRST, port=43, **kw):
        return self.serve(Server(lines=lines, host=host, port=port, **kw))

    def assert_box_after_lookup(self, items):
        combo = self.app.combo()
        self.assertTrue(combo["enabled"])
        self.assertEqual((combo["text"], combo["items"]), ("", items))

    def toggle_follow(self):
        """Chooses Follow Referrals, the menu's last item, from the keyboard."""
        self.app.click("OutputWindow")
        self.app.key("shift+F10")
        wait_for(lambda: self.app.popup_menu()["hwnd"], 5, "the popup menu")
        self.app.key("Up", "Return")
        wait_for(lambda: not self.app.popup_menu()["hwnd"], 5, "the menu to close")


class Chains(ReferralCase):
    def test_registry_to_registrar_then_history_and_box(self):
        registry = self.whoisd(REGISTRY)
        registrar = self.whoisd(REGISTRAR, host="127.0.0.2")
        self.app.lookup("google.com")
        self.assertEqual(self.app.pane_lines(), [
            *asked(FIRST, "google.com", REGISTRY),
            *asked("127.0.0.2", "google.com", REGISTRAR, "whois.markmonitor.com"),
            " ", END])
        self.shot("registry-registrar", self.app.window_screen_rect())  # the README's picture
        self.assertEqual(registry.received(1), [b"google.com\r\n"])
        self.assertEqual(registrar.received(1), [b"google.com\r\n"])
        self.assertEqual((registry.connection_count(), registrar.connection_count()), (1, 1))
        # One lookup, however many servers: one history entry, the box ready.
        self.assert_box_after_lookup(["google.com"])
        self.app.type("next")
        wait_for(lambda: self.app.combo()["text"] == "next", 10, "typing into the box")

    def test_iana_to_regional_and_a_port_other_than_43(self):
        iana = ["% IANA WHOIS server", "", "refer:        whois.ripe.net", "",
                "inetnum:      193.0.0.0 - 193.255.255.255", "organisation: RIPE NCC",
                "whois:        whois.markmonitor.com"]
        arin = ["NetRange:       38.0.0.0 - 38.255.255.255",
                "Comment:        whois://whois.markmonitor.com",
                "ResourceLink:  whois.markmonitor.com",
                "ReferralServer:  rwhois://rwhois.example.net:4321/"]
        cases = [
            ("193.0.6.139", iana, "whois.ripe.net", "127.0.0.3", 43),
            ("38.104.0.1", arin, "rwhois.example.net:4321", "127.0.0.4", 4321),
        ]
        regional = ["inetnum:        193.0.0.0 - 193.0.7.255", "source:         RIPE"]
        for n, (query, first, shown, address, port) in enumerate(cases):
            with self.subTest(shown):
                if n:
                    self.restart()
                with Server(lines=first, host=FIRST) as one, \
                        Server(lines=regional, host=address, port=port) as two, \
                        Server(lines=["wrong server"], host="127.0.0.2") as other:
                    self.app.lookup(query)
                    self.assertEqual(self.app.pane_lines(), [
                        *asked(FIRST, query, first), *asked(address, query, regional, shown),
                        " ", END])
                    self.assertEqual(one.received(1), [query.encode() + b"\r\n"])
                    self.assertEqual(two.received(1), [query.encode() + b"\r\n"])
                    self.assertEqual(other.connection_count(), 0)

    def test_a_loop_back_to_the_first_server_ends_the_chain(self):
        # B names the first server again, in capitals: the same server.
        a = self.whoisd(["Domain Name: LOOP.TEST", "Whois Server: whois2.chain.test"])
        b = self.whoisd(["Domain Name: loop.test", "Registrar WHOIS Server: WHOIS.INTERNIC.NET"],
                        host="127.0.0.12")
        self.app.lookup("loop.test")
        self.assertEqual(self.app.pane_lines(), [
            *asked(FIRST, "loop.test", ["Domain Name: LOOP.TEST", "Whois Server: whois2.chain.test"]),
            *asked("127.0.0.12", "loop.test",
                   ["Domain Name: loop.test", "Registrar WHOIS Server: WHOIS.INTERNIC.NET"],
                   "whois2.chain.test"),
            " ", END])
        self.assertEqual((a.connection_count(), b.connection_count()), (1, 1))
        self.assert_box_after_lookup(["loop.test"])

    def test_a_chain_of_six_asks_five(self):
        def reply(n):
            return [f"server {n}", f"refer: whois{n + 1}.chain.test"]

        servers = [self.whoisd(reply(1))] + [
            self.whoisd(reply(n), host=f"127.0.0.{10 + n}") for n in range(2, 7)]
        self.app.lookup("deep")
        expected = asked(FIRST, "deep", reply(1))
        for n in range(2, 6):
            expected += asked(f"127.0.0.{10 + n}", "deep", reply(n), f"whois{n}.chain.test")
        self.assertEqual(self.app.pane_lines(), [*expected, " ", END])
        self.assertEqual([s.connection_count() for s in servers], [1, 1, 1, 1, 1, 0])
        self.assert_box_after_lookup(["deep"])

    def test_finger_follows_nothing(self):
        self.whoisd(["Login: bob", "refer: whois.markmonitor.com"], port=79)
        registrar = self.whoisd(REGISTRAR, host="127.0.0.2")
        self.app.lookup("bob@fingerhost", function=1)
        self.assertEqual(self.app.pane_lines(), [
            *asked(FIRST, "bob@fingerhost", ["Login: bob", "refer: whois.markmonitor.com"]),
            " ", END])
        time.sleep(0.5)  # a referral would have connected by now
        self.assertEqual(registrar.connection_count(), 0)


class Failures(ReferralCase):
    def test_a_referral_that_cannot_be_asked_ends_the_lookup_with_a_line(self):
        cases = [
            ("whois.nowhere.test", "Winsock error: 11001: [11001] Host not found."),
            ("0.0.0.0", "Winsock error: 102: The RemoteHost address is invalid (0.0.0.0)."),
        ]
        for n, (target, error) in enumerate(cases):
            with self.subTest(target):
                if n:
                    self.restart()
                first = [f"refer: {target}"]
                with Server(lines=first, host=FIRST):
                    self.app.lookup("smith")
                self.assertEqual(self.app.pane_lines(), [
                    *asked(FIRST, "smith", first), " ", f"Following referral to {target}.",
                    LOOKING, error, " ", END])
                self.assertEqual(self.app.message_boxes(), [])
                self.assert_box_after_lookup(["smith"])
                if n == 0:
                    self.shot("unresolvable")

    def test_a_refusing_referral_server_ends_the_lookup_with_the_earlier_lines(self):
        self.whoisd(["Domain Name: X.TEST", "Whois Server: whois.refusing.test"])
        self.app.lookup("x.test")
        self.assertEqual(self.app.pane_lines(), [
            *asked(FIRST, "x.test", ["Domain Name: X.TEST", "Whois Server: whois.refusing.test"]),
            " ", "Following referral to whois.refusing.test.", LOOKING,
            "Connecting to 127.0.0.5...", "Winsock error: [10061] Connection refused.", " ", END])
        self.assertEqual(self.app.message_boxes(), [])
        self.assert_box_after_lookup(["x.test"])

    def test_esc_in_the_second_reply_stops_the_whole_lookup(self):
        self.whoisd(["refer: whois.ripe.net"])
        second = self.whoisd(["one", "two"], host="127.0.0.3", mode="never")
        self.app.lookup("stuck", wait_end=False)
        self.app.wait_pane_ends("two")
        self.assertFalse(self.app.combo()["enabled"])
        self.app.key("Escape")
        wait_for(lambda: self.app.combo()["enabled"] and self.app.pane_last_line() == STOPPED,
                 15, "the lookup to stop")
        self.assertEqual(self.app.pane_lines(), [
            *asked(FIRST, "stuck", ["refer: whois.ripe.net"]),
            *asked("127.0.0.3", "stuck", ["one", "two"], "whois.ripe.net"), " ", STOPPED])
        combo = self.app.combo()
        self.assertEqual((combo["text"], combo["items"]), ("stuck", []))
        # The program closed its end of the second connection.
        self.assertEqual(second.received(1, timeout=10), [b"stuck\r\n"])


class Switch(ReferralCase):
    def test_follow_referrals_is_checked_at_start_and_toggles(self):
        self.app.click("OutputWindow")
        self.app.key("shift+F10")
        menu = wait_for(lambda: (lambda m: m if m["hwnd"] else None)(self.app.popup_menu()), 5,
                        "the popup menu")
        self.assertEqual(menu["items"][3:], ["", "Find...", "", "Follow Referrals"])
        self.assertEqual(menu["checked"], [False] * 6 + [True])
        self.shot("menu")
        self.app.key("Escape")
        wait_for(lambda: not self.app.popup_menu()["hwnd"], 5, "the menu to close")

        registry = self.whoisd(REGISTRY)
        registrar = self.whoisd(REGISTRAR, host="127.0.0.2")
        self.toggle_follow()
        self.app.click("OutputWindow")
        self.app.key("shift+F10")
        wait_for(lambda: self.app.popup_menu()["hwnd"], 5, "the popup menu")
        self.assertEqual(self.app.popup_menu()["checked"], [False] * 7)
        self.app.key("Escape")
        wait_for(lambda: not self.app.popup_menu()["hwnd"], 5, "the menu to close")
        # Off: one server asked, the lines exactly as without referrals.
        self.app.lookup("google.com")
        self.assertEqual(self.app.pane_lines(), [*asked(FIRST, "google.com", REGISTRY), " ", END])
        self.assertEqual((registry.connection_count(), registrar.connection_count()), (1, 0))
        # On again: followed.
        self.toggle_follow()
        self.app.lookup("google.com")
        followed = [*asked("127.0.0.2", "google.com", REGISTRAR, "whois.markmonitor.com"), " ", END]
        self.assertEqual(self.app.pane_lines()[-len(followed):], followed)
        self.assertEqual(registrar.received(1), [b"google.com\r\n"])
        self.assert_box_after_lookup(["google.com", "google.com"])


if __name__ == "__main__":
    unittest.main()
