"""Esc ends a lookup that does not end by itself: against a server that never
closes, one that drips a byte at a time, and an address that never answers.
Esc at any other time does nothing."""
import queue
import subprocess
import unittest

from harness import ABOUT_CAPTION, ABOUT_CLASS, END, E2ETestCase, wait_for
from whoisd import Server

STOPPED = "-Lookup stopped.-"
LOOKING = "Looking up host information."
CONNECTING = "Connecting to 127.0.0.1..."

# An address on loopback whose SYNs a rule of the sandbox's own network
# namespace drops: connecting to it never ends by itself.
SILENT_ADDRESS = "127.0.0.9"
NFT_TABLE = "morvane_stop"


def unread_at_client(port):
    """Bytes waiting in the receive queue of each connection to the server's port."""
    out = subprocess.run(["ss", "-tnH", "state", "established", f"( dport = :{port} )"],
                         check=True, capture_output=True, text=True, timeout=30).stdout
    return [int(line.split()[0]) for line in out.splitlines()]


class StopCase(E2ETestCase):
    def box_has_focus(self):
        # The query box's focus sits in the combo box's edit child.
        return self.app.focus()["parent"] == self.app.hwnd_of("QueryItem")

    def wait_stopped(self):
        wait_for(lambda: self.app.combo()["enabled"] and self.app.pane_last_line() == STOPPED,
                 15, "the lookup to stop")
        self.app.wait_idle()

    def open_system_menu(self):
        """Alt+Space opens the active window's system menu. Keys are handled in
        order: once the menu shows, every key sent before it has been."""
        self.app.key("alt+space")
        wait_for(lambda: self.app.popup_menu()["hwnd"], 10, "the system menu")

    def close_system_menu(self):
        self.app.key("Escape")
        wait_for(lambda: not self.app.popup_menu()["hwnd"], 10, "the system menu to close")

    def state(self):
        combo = self.app.combo()
        return {"pane": self.app.pane_lines(), "text": combo["text"], "items": combo["items"],
                "enabled": combo["enabled"], "focus": self.app.focus()["hwnd"]}


class StopNeverEnding(StopCase):
    def test_esc_ends_the_lookup_wherever_the_focus_is(self):
        def focus_nowhere():
            pass  # as Enter leaves it: the disabled box had it

        def focus_in_pane():
            self.app.click("OutputWindow")
            wait_for(lambda: self.app.focus()["hwnd"] == self.app.pane(), 5, "the focus in the pane")

        for n, place_focus in enumerate([focus_nowhere, focus_in_pane]):
            with self.subTest(place_focus.__name__):
                if n:
                    self.restart()
                with Server(lines=["before"]):
                    self.app.lookup("first")
                with Server(mode="never", lines=["one", "two", "three"]) as stuck:
                    self.app.lookup("stuck", wait_end=False)
                    self.app.wait_pane_ends("three")
                    self.assertFalse(self.app.combo()["enabled"])
                    place_focus()
                    self.app.key("Escape")
                    self.wait_stopped()
                    self.assertEqual(self.app.pane_lines()[-9:],
                                     [LOOKING, CONNECTING, "Looking up: stuck", " ", "one", "two",
                                      "three", " ", STOPPED])
                    combo = self.app.combo()
                    self.assertEqual(combo["text"], "stuck")
                    self.assertEqual(combo["items"], ["first"], "a stopped query is no history")
                    self.assertTrue(self.box_has_focus(), self.app.focus())
                    # The program closed its end: the server's session is over.
                    self.assertEqual(stuck.received(1, timeout=10), [b"stuck\r\n"])
                if n == 0:
                    self.shot("stopped")

                # The query is still there: Enter tries it again, and it works.
                with Server(lines=["now it answers"]) as whoisd:
                    self.app.key("Return")
                    lines = self.app.wait_pane_ends()
                    self.assertEqual(lines[-7:], [LOOKING, CONNECTING, "Looking up: stuck", " ",
                                                  "now it answers", " ", END])
                    self.assertEqual(whoisd.received(1), [b"stuck\r\n"])
                self.assertEqual(self.app.combo()["items"], ["first", "stuck"])

    def test_line_arriving_a_byte_at_a_time_is_shown_as_far_as_it_came(self):
        second = b"second line, still on its way to the client"
        feed = queue.Queue()
        server = self.serve(Server(mode="fed", feed=feed))
        self.app.lookup("drip", wait_end=False)
        feed.put(["first line"])
        self.app.wait_pane_ends("first line")
        # Eight bytes of the next line, a segment each; the rest is held back
        # until the lookup has stopped.
        for byte in second[:8]:
            feed.put(bytes([byte]))
        # Sent, and read by the program: the pane shows a line's start only once
        # it is stopped or ended.
        wait_for(lambda: len(server.sessions[0].sent) == len(b"first line\r\n") + 8
                 and unread_at_client(server.port) == [0], 15, "part of the second line read")
        self.app.key("Escape")
        self.wait_stopped()
        feed.put(second[8:] + b"\r\nthird line\r\n")
        feed.put(None)
        server.received(1, timeout=15)
        self.app.wait_idle()
        lines = self.app.pane_lines()
        self.assertEqual(lines[-5:], [" ", "first line", second[:8].decode(), " ", STOPPED],
                         "the part received is shown, and nothing after the stop")


class StopConnecting(StopCase):
    def drop_syns_to(self, address, port):
        subprocess.run(["nft", "-f", "-"], check=True, timeout=30, text=True, input=f"""
table inet {NFT_TABLE} {{
    chain input {{
        type filter hook input priority 0;
        ip daddr {address} tcp dport {port} counter drop
    }}
}}
""")
        self.addCleanup(subprocess.run, ["nft", "delete", "table", "inet", NFT_TABLE], timeout=30)

    def dropped_packets(self):
        out = subprocess.run(["nft", "list", "table", "inet", NFT_TABLE], check=True,
                             capture_output=True, text=True, timeout=30).stdout
        return int(out.split("counter packets", 1)[1].split()[0])

    @staticmethod
    def syn_sent(address):
        """Sockets of the sandbox's namespace still trying to connect to `address`."""
        return subprocess.run(["ss", "-Htan", "state", "syn-sent", "dst", address], check=True,
                              capture_output=True, text=True, timeout=30).stdout.splitlines()

    def test_esc_while_connecting_to_an_address_that_never_answers(self):
        self.drop_syns_to(SILENT_ADDRESS, 79)
        query = f"bob@{SILENT_ADDRESS}"
        self.app.lookup(query, function=1, wait_end=False)
        wait_for(lambda: self.dropped_packets() >= 1, 15, "the first SYN")
        self.assertEqual(len(self.syn_sent(SILENT_ADDRESS)), 1, "the attempt is not seen")
        self.assertFalse(self.app.combo()["enabled"])
        self.assertEqual(self.app.pane_lines(), [LOOKING, f"Connecting to {SILENT_ADDRESS}..."])
        self.app.key("Escape")
        self.wait_stopped()
        self.assertEqual(self.app.pane_lines(),
                         [LOOKING, f"Connecting to {SILENT_ADDRESS}...", " ", STOPPED])
        combo = self.app.combo()
        self.assertEqual((combo["text"], combo["items"]), (query, []))
        self.assertTrue(self.box_has_focus(), self.app.focus())
        # The socket is closed, not left to send its SYN again for two minutes.
        self.assertEqual(self.syn_sent(SILENT_ADDRESS), [], "the attempt goes on after the stop")


class EscWithoutALookup(StopCase):
    def test_esc_changes_nothing_when_no_lookup_runs(self):
        def fresh_window():
            pass

        def after_a_lookup_with_a_query_typed():
            with Server(lines=["done"]):
                self.app.lookup("old")
            self.app.set_query("typed")

        for n, situation in enumerate([fresh_window, after_a_lookup_with_a_query_typed]):
            with self.subTest(situation.__name__):
                if n:
                    self.restart()
                situation()
                before = self.state()
                self.app.key("Escape")
                self.open_system_menu()
                self.assertEqual(self.state(), before)
                self.close_system_menu()

    def test_esc_in_the_about_box_leaves_a_running_lookup_alone(self):
        self.serve(Server(mode="never", lines=["still running"]))
        self.app.lookup("smith", wait_end=False)
        self.app.wait_pane_ends("still running")
        self.app.click("SpeedButton2")
        about = wait_for(lambda: self.probe.find(ABOUT_CLASS, ABOUT_CAPTION), 10, "the About box")
        wait_for(lambda: self.app.focus()["active"] == about, 10, "the About box to be active")
        self.app.key("Escape")
        self.open_system_menu()
        self.assertTrue(self.probe.call("clientrect", about)["visible"], "Esc closed the About box")
        self.assertEqual(self.app.pane_last_line(), "still running")
        self.assertFalse(self.app.combo()["enabled"], "Esc in the About box stopped the lookup")
        self.assertEqual(self.app.focus()["active"], about, "the About box is no longer active")
        self.close_system_menu()


if __name__ == "__main__":
    unittest.main()
