"""Drives the GNOME network tool as a user would (xdotool clicks and keys under
the sandbox's Xvfb) and times its whois tab.

Where to click comes from its accessibility tree (AT-SPI, so the runner needs a
D-Bus session). "Shown" is the first poll (every 20 ms) at which the whois
output view's text, read through AT-SPI, ends with the reply's last line;
"idle" is when the process's CPU use then falls under 10% for 0.3 s (it goes on
laying the text out long after the text is in). The repaint figure is the CPU
time its redraw takes after an unmap and map of its window.
"""
import json
import os
import subprocess
import time

import pyatspi

import procstat


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL)


# Where the Whois tab and the query box are on the screen, learnt from the
# accessible runs for the runs without the bridge (the window opens at 0,0 with
# the same size each time).
_places = {}


def centre(accessible):
    x, y, w, h = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + w // 2, y + h // 2


def click_at(point):
    xdotool("mousemove", str(point[0]), str(point[1]), "click", "1")


def click(accessible, place=None):
    point = centre(accessible)
    if place:
        _places[place] = point
    click_at(point)


def wait_until_idle(sampler, after, deadline):
    while sampler.busy_until(after) is None and procstat.clock() < deadline:
        time.sleep(0.2)
    return sampler.busy_until(after)


def find_app(pid, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    return None


def find(root, role, name):
    return pyatspi.findDescendant(root, lambda a: a.getRoleName() == role and a.name == name)


def text_tail(view, chars=160):
    text = view.queryText()
    count = text.characterCount
    return count, text.getText(max(0, count - chars), count)


class NetTool:
    def __init__(self, port=43):
        env = dict(os.environ, WHOIS_OPTIONS=f"-h 127.0.0.1 -p {port}")
        self.proc = subprocess.Popen(["gnome-nettool"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.app = find_app(self.proc.pid)
        if not self.app:
            raise RuntimeError("gnome-nettool did not show up on the accessibility bus")
        self.tab = find(self.app, "page tab", "Whois")
        self.entry = find(self.app, "text", "Domain address")
        self.output = find(self.app, "text", "Whois output")
        self.window = subprocess.check_output(
            ["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid),
             "--name", "Network Tools"]).split()[0].decode()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()

    def lookup(self, lines, timeout_s):
        click(self.tab, "tab")
        time.sleep(0.3)
        click(self.entry, "entry")
        xdotool("type", "--delay", "0", str(lines))
        time.sleep(0.3)
        sampler = procstat.CpuSampler(self.proc.pid)
        enter = procstat.clock()
        xdotool("key", "Return")
        shown, max_wait = self._wait_for_last_line(lines, enter + timeout_s)
        result = {"shown_ms": (shown - enter) * 1000 if shown else -1, "max_wait_ms": max_wait}
        time.sleep(0.5)
        done = wait_until_idle(sampler, shown, enter + timeout_s) if shown else None
        result["idle_ms"] = (done - enter) * 1000 if done else -1
        sampler.stop()
        result["repaint_ms"] = self._time_expose() if done else -1
        result["peak_kb"] = procstat.peak_memory_kb(self.proc.pid)
        return result

    def _wait_for_last_line(self, lines, deadline):
        last = (b"%07d " % (lines - 1)).decode()
        max_wait = 0.0
        while procstat.clock() < deadline:
            asked = procstat.clock()
            count, tail = text_tail(self.output)
            answered = procstat.clock()
            max_wait = max(max_wait, (answered - asked) * 1000)
            if last in tail and tail.endswith("\n"):
                return answered, max_wait
            time.sleep(0.02)
        return None, max_wait

    def _time_expose(self):
        # Scrolled to the bottom (Ctrl+End in the view), then a full expose.
        click(self.output)
        xdotool("key", "ctrl+End")
        self._settle()
        sampler = procstat.CpuSampler(self.proc.pid)
        xdotool("windowunmap", "--sync", self.window)
        time.sleep(0.3)
        start = procstat.clock()
        xdotool("windowmap", "--sync", self.window)
        time.sleep(0.5)
        sampler.stop()
        # CPU time of the redraw: what the half second after the map cost over
        # the quiet one before it.
        quiet = sampler.cpu_between(start - 0.3, start) or 0.0
        busy = sampler.cpu_between(start, start + 0.5)
        return (busy - quiet * 0.5 / 0.3) * 1000 if busy is not None else -1

    def _settle(self, sampler=None, start=None, limit=30.0):
        own = sampler or procstat.CpuSampler(self.proc.pid)
        since = start or procstat.clock()
        end = since + limit
        time.sleep(0.3)
        while own.busy_until(since, window=0.2) is None and procstat.clock() < end:
            time.sleep(0.1)
        if not sampler:
            own.stop()


class PlainNetTool:
    """gnome-nettool without the accessibility bridge (NO_AT_BRIDGE=1), to see
    what reading it through AT-SPI costs. Nothing can read its view, so the end
    is when the server has seen whois close and the CPU then goes quiet."""

    def __init__(self, server_log, port=43):
        self.server_log = server_log
        env = dict(os.environ, WHOIS_OPTIONS=f"-h 127.0.0.1 -p {port}", NO_AT_BRIDGE="1")
        self.proc = subprocess.Popen(["gnome-nettool"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                        str(self.proc.pid), "--name", "Network Tools"],
                       stdout=subprocess.DEVNULL, timeout=30)
        time.sleep(1.0)

    close = NetTool.close

    def lookup(self, lines, timeout_s):
        if "tab" not in _places:
            return {"error": "no accessible run to learn where to click"}
        click_at(_places["tab"])
        time.sleep(0.3)
        click_at(_places["entry"])
        xdotool("type", "--delay", "0", str(lines))
        time.sleep(0.3)
        sampler = procstat.CpuSampler(self.proc.pid)
        enter = procstat.clock()
        xdotool("key", "Return")
        received = self._server_closed(enter, enter + timeout_s)
        done = wait_until_idle(sampler, received, enter + timeout_s) if received else None
        sampler.stop()
        return {"received_ms": (received - enter) * 1000 if received else -1,
                "idle_ms": (done - enter) * 1000 if done else -1,
                "peak_kb": procstat.peak_memory_kb(self.proc.pid)}

    def _server_closed(self, after, deadline):
        while procstat.clock() < deadline:
            with open(self.server_log) as f:
                for line in f:
                    event = json.loads(line)
                    if event["event"] == "closed" and event["t"] > after:
                        return event["t"]
            time.sleep(0.05)
        return None
