"""The benchmark's RDAP row: a 1 MB answer from a loopback HTTPS server
(tests/fixtures/rdapd.py's, with its throw-away CA), in turns with a small one
in one Morvane, after a first lookup that fetched the bootstrap file. Timed
from the server's last byte written (CLOCK_MONOTONIC_RAW, the clock Wine's
QueryPerformanceCounter reads) to the end line painted: what is left of the
transfer on the client's side, the text form and the pane showing it."""
import json
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "fixtures"))

import clients  # noqa: E402
import procstat  # noqa: E402
import rdapd  # noqa: E402

BIG_QUERY = "AS64500"
SMALL_QUERY = "AS64496"  # the fixture autnum.json
ENTITIES = 2000


def big_answer():
    """About 1 MB of an AS number with contact entities, as a regional
    registry's answer for a large organisation looks."""
    entities = []
    for i in range(ENTITIES):
        entities.append({
            "objectClassName": "entity", "handle": f"BENCH-{i:05d}", "roles": ["technical"],
            "vcardArray": ["vcard", [
                ["version", {}, "text", "4.0"], ["fn", {}, "text", f"Network Operator {i}"],
                ["org", {}, "text", "Benchmark Networks Pty Ltd"],
                ["adr", {}, "text", ["", "Level 5", f"{i} Example Street", "Brisbane", "QLD",
                                     "4000", "Australia"]],
                ["tel", {"type": "voice"}, "uri", f"tel:+61-7-5550-{i % 10000:04d}"],
                ["email", {}, "text", f"noc{i}@bench.example"]]],
            "events": [{"eventAction": "registration", "eventDate": "2001-02-03T04:05:06Z"}],
        })
    body = {"objectClassName": "autnum", "handle": "AS64500-BENCH", "startAutnum": 64500,
            "endAutnum": 64500, "name": "BENCH-AS", "type": "DIRECT ALLOCATION",
            "country": "AU", "entities": entities}
    return json.dumps(body).encode()


class BenchServers(rdapd.RdapServers):
    def __init__(self):
        super().__init__()
        self.big = big_answer()
        self.big_sent = []  # when each large answer's last byte was written

    def route(self, h, host, path):
        if host == rdapd.RIR and path == "/rdap/autnum/64500":
            h.send(200, self.big)
            self.big_sent.append(procstat.clock())
            return None
        return super().route(h, host, path)


def measure(helper, exe, runs, log):
    rows = {"big": [], "small": []}
    queries = [SMALL_QUERY] + [SMALL_QUERY, BIG_QUERY] * runs
    with BenchServers() as servers:
        rows["answer_bytes"] = len(servers.big)
        out = subprocess.run(["wine", helper, "rdap", clients.wine_path(exe), "60", *queries],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             timeout=600).stdout
        sent = list(servers.big_sent)
    results = [json.loads(l) for l in out.splitlines() if l.startswith("{")]
    for r in results[1:]:  # the first fetched the bootstrap file
        rows["big" if r.get("query") == BIG_QUERY else "small"].append(r)
    for r, at in zip(rows["big"], sent):
        if r.get("shown_ticks"):
            r["after_arrival_ms"] = (r["shown_ticks"] / 1e7 - at) * 1000
    log(f"  rdap: {results}")
    return rows
