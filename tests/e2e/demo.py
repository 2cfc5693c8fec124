#!/usr/bin/env python3
"""A short demonstration for machines without a display (run by scripts/run.sh
inside tests/fixtures/sandbox.sh): two local whois servers answer (the
registry's reply refers to the registrar's), Morvane is driven like a user, and
a screenshot of the result is saved.

    demo.py SCREENSHOT_PATH    (MORVANE_EXE and MORVANE_PROBE name the programs)
"""
import os
import sys

import harness
from hosts import hosts_with
from whoisd import Server

QUERY = "example.com"
REPLY = [
    "   Domain Name: EXAMPLE.COM",
    "   Registry Domain ID: 2336799_DOMAIN_COM-VRSN",
    "   Registrar WHOIS Server: whois.example-registrar.test",
    "   Updated Date: 2026-08-14T07:01:38Z",
    "   Creation Date: 1995-08-14T04:00:00Z",
    "   Registrar: Example Registrar, Inc.",
    "   Name Server: A.IANA-SERVERS.NET",
    "   Name Server: B.IANA-SERVERS.NET",
    "   DNSSEC: signedDelegation",
    ">>> Last update of whois database: 2026-12-30T06:00:00Z <<<",
    "(a demonstration reply from a local test server)",
]
REGISTRAR = "whois.example-registrar.test"
REGISTRAR_REPLY = [
    "Domain Name: example.com",
    f"Registrar WHOIS Server: {REGISTRAR}",
    "Registrar: Example Registrar, Inc.",
    "Registrant Organization: Internet Assigned Numbers Authority",
    "(the registrar's reply, from a second local test server)",
]


def main(shot_path):
    probe = harness.Probe()
    app = None
    try:
        with hosts_with({REGISTRAR: "127.0.0.2"}), Server(lines=REPLY, lifetime=60), \
                Server(lines=REGISTRAR_REPLY, host="127.0.0.2", lifetime=60):
            app = harness.Morvane(probe)
            app.click("QueryItem", x=20)
            app.type(QUERY)
            app.key("Return")
            app.wait_pane_ends(timeout=30)
            # The window with the frame Wine draws itself (there is no window manager).
            harness.screenshot(shot_path, app.window_screen_rect())
        app.close_window()
        if app.wait_exit(15) is None:
            print("Morvane did not close; ending it", file=sys.stderr)
    finally:
        if app:
            app.kill()
        probe.close()
    print(f"Screenshot of the demonstration lookup: {shot_path}")


if __name__ == "__main__":
    main(os.path.abspath(sys.argv[1]))
