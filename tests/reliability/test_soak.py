"""A long run: 1,000 lookups in a row through the real window (normal, empty,
reset and refused, mixed), each typed with Enter into the query box. Every
lookup ends with exactly its transcript, the history holds every query that
reached a server, and the process's handles, GDI objects, windows and memory
stay flat.
The figures go to the artifacts folder as soak.json.
And 200 lookups started and stopped with Esc against a server that never
closes: the handles are as before them."""
import json
import os
import subprocess
import time
import unittest

from harness import WaitTimeout, wait_for
from rig import (CLEAR, CONNECTING, LOOKING, REFUSED_LINE, ReliabilityCase, Server, byquery_reply,
                 shown, transcript)

LOOKUPS = int(os.environ.get("MORVANE_SOAK_LOOKUPS", "1000"))
STOP_CYCLES = int(os.environ.get("MORVANE_STOP_CYCLES", "200"))
STOP_WARM_UP = 5  # the first lookup loads the socket library
STOPPED = "-Lookup stopped.-"
CHECK_EVERY = 50  # the pane is compared and cleared this often
KINDS = "nernxnen"  # x: refused (the port is closed for that lookup)
# What may grow from the warm-up to the end: handles, windows, GDI objects,
# committed memory (bytes) and resident memory (KiB).
MEASURED = {"handles": 10, "windows": 0, "gdi": 10, "pagefile": 4 << 20, "rss_kb": 4096}


def expected_lines(query):
    if query.startswith("x"):
        return [l.encode() for l in (LOOKING, CONNECTING, REFUSED_LINE)]
    reply, error = byquery_reply(query.encode())
    return transcript(query, reply, error)


class Soak(ReliabilityCase):
    def type_query(self, query):
        # Empty the box (a refused query stays in it), type, Enter; "type"
        # takes every argument after it, so Enter needs a run of its own.
        subprocess.run(["xdotool", "key", "--delay", "4", "End", "shift+Home", "BackSpace",
                        "type", "--delay", "4", query], check=True, timeout=30)
        # Enter only once the box holds the query: a key lost on the way is
        # reported as that, not as a wrong transcript later on.
        seen = []
        try:
            wait_for(lambda: seen.append(self.query_text()) or seen[-1] == query, 10,
                     f"the query box to hold {query!r}")
        except WaitTimeout:
            self.fail(f"the query box holds {seen[-1]!r}, not the typed {query!r}")
        subprocess.run(["xdotool", "key", "Return"], check=True, timeout=30)

    def query_text(self):
        # The box's text alone: the probe's "combo" reads the whole history too.
        return self.app.probe.call("text", self.app.hwnd_of("QueryItem"))["text"]

    def textlen(self):
        return self.app.probe.call("textlen", self.app.hwnd_of("OutputWindow"))["length"]

    def clear_pane(self):
        self.menu(CLEAR)
        wait_for(lambda: self.textlen() == 0, 10, "the pane to empty")
        self.app.click("QueryItem", x=20)  # the focus back to the box

    def test_thousand_lookups(self):
        server = self.serve(Server(mode="byquery", lifetime=3600))
        self.app.click("QueryItem", x=20)
        figures, pending, history, started = [], [], [], time.monotonic()

        def checkpoint(done):
            if pending:
                self.assertEqual(self.pane_bytes(), shown(pending), f"after lookup {done}")
                pending.clear()
                self.clear_pane()
            self.app.wait_idle()
            c = self.counters()
            c.update(lookups=done, seconds=round(time.monotonic() - started, 1))
            figures.append(c)
            # A figure that cannot be read would make its flatness check pass on nothing.
            for key in MEASURED:
                self.assertTrue(isinstance(c[key], int) and c[key] > 0,
                                f"{key} not measured after lookup {done}: {c}")

        checkpoint(0)
        for i in range(LOOKUPS):
            query = f"{KINDS[i % len(KINDS)]}{i:04d}"
            lines = expected_lines(query)
            length = len(shown(pending + lines))
            if query.startswith("x"):
                server.pause()
            try:
                self.type_query(query)
                wait_for(lambda: self.textlen() >= length, 20, f"lookup {i} ({query}) to end")
            finally:
                if query.startswith("x"):
                    server.resume()
            pending += lines
            if not query.startswith("x"):
                history.append(query)
            done = i + 1
            if done % CHECK_EVERY == 0 or done == LOOKUPS:
                checkpoint(done)

        os.makedirs(self.artifacts, exist_ok=True)
        with open(os.path.join(self.artifacts, "soak.json"), "w") as f:
            json.dump(figures, f, indent=1)

        combo = self.app.combo()
        self.assertEqual(combo["count"], len(history))
        self.assertEqual(combo["items"], history)
        self.assertTrue(combo["enabled"])
        # What each connection received: exactly its query line.
        received = server.received(len(history), timeout=30)
        self.assertEqual(received, [q.encode() + b"\r\n" for q in history])

        # Flat after warm-up: from the 100th lookup on, nothing grows with the run.
        warm = next(f for f in figures if f["lookups"] >= min(100, LOOKUPS))
        last = figures[-1]
        for key, slack in MEASURED.items():
            self.assertLessEqual(last[key], warm[key] + slack, f"{key}: {warm} -> {last}")
        self.app.close_window()
        self.assertEqual(self.app.wait_exit(), 0)


class StopSoak(ReliabilityCase):
    HELD = "held open"

    def cycle(self, query):
        # The stopped query stays in the box: replace it, Enter, Esc once the
        # reply has begun.
        subprocess.run(["xdotool", "key", "--delay", "4", "End", "shift+Home", "BackSpace",
                        "type", "--delay", "4", query], check=True, timeout=30)
        subprocess.run(["xdotool", "key", "Return"], check=True, timeout=30)
        wait_for(lambda: self.app.pane_last_line() == self.HELD, 20, f"{query} to connect")
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=30)
        wait_for(lambda: self.app.pane_last_line() == STOPPED and self.app.combo()["enabled"], 20,
                 f"{query} to stop")

    def test_start_and_stop_cycles_leave_the_handles_as_they_were(self):
        server = self.serve(Server(mode="never", lines=[self.HELD], lifetime=3600))
        self.app.click("QueryItem", x=20)
        queries = [f"s{i:04d}" for i in range(STOP_WARM_UP + STOP_CYCLES)]
        for query in queries[:STOP_WARM_UP]:
            self.cycle(query)
        self.app.wait_idle()
        before = self.counters()
        started = time.monotonic()
        for query in queries[STOP_WARM_UP:]:
            self.cycle(query)
        self.app.wait_idle()
        after = self.counters()
        figures = {"cycles": STOP_CYCLES, "seconds": round(time.monotonic() - started, 1),
                   "before": before, "after": after}
        print(figures)
        os.makedirs(self.artifacts, exist_ok=True)
        with open(os.path.join(self.artifacts, "stop-soak.json"), "w") as f:
            json.dump(figures, f, indent=1)

        # Every connection was closed by the program and got just its query.
        received = server.received(len(queries), timeout=30)
        self.assertEqual(received, [q.encode() + b"\r\n" for q in queries])
        # Nothing of a stopped connection came after its stop line.
        self.assertEqual(self.pane_bytes(), shown(
            [l.encode() for q in queries for l in (LOOKING, CONNECTING, f"Looking up: {q}", " ",
                                                     self.HELD, " ", STOPPED)]))
        self.assertEqual(self.app.combo()["items"], [])
        # A leak per stop would add 200; a cache Wine fills once may add one.
        for key in ("handles", "windows", "gdi"):
            self.assertGreater(before[key], 0, f"{key} not measured: {before}")
            self.assertLessEqual(after[key], before[key] + 2, f"{key}: {before} -> {after}")


if __name__ == "__main__":
    unittest.main()
