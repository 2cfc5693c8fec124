"""Drives the real Morvane.exe under Wine as a user would (xdotool: clicks,
keys, typing) and reads its windows through the probe, a small Windows
program that stays running and answers one JSON line per command.

Environment (set by tests/e2e/CMakeLists.txt):
    MORVANE_EXE        the program under test
    MORVANE_PROBE      the probe
    MORVANE_ARTIFACTS  where screenshots go
    MORVANE_SOURCE     the source tree (for the layout files)
"""
import json
import os
import re
import select
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("MORVANE_SOURCE", os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures"))

END = "-End of information.-"
MAIN_CLASS, MAIN_CAPTION = "TInterForm", "Morvane"
ABOUT_CLASS, ABOUT_CAPTION = "TAboutBox", "About Morvane"

# Window style bits the tests look at.
WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00040000, 0x00020000, 0x00010000
WS_SYSMENU, WS_CAPTION, WS_TABSTOP = 0x00080000, 0x00C00000, 0x00010000
ES_MULTILINE, ES_READONLY = 0x0004, 0x0800
WS_HSCROLL, WS_VSCROLL = 0x00100000, 0x00200000


def env_path(name):
    value = os.environ.get(name)
    if not value:
        raise unittest.SkipTest(f"{name} is not set")
    return value


# ---- layout files ----


def read_layout(name):
    """Sections of resources/<name>.layout: {section: {key: value}}."""
    path = os.path.join(SOURCE, "resources", f"{name}.layout")
    sections, current = {}, None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(("#", ";")):
                continue
            m = re.fullmatch(r"\[(.+)\]", line)
            if m:
                current = sections.setdefault(m.group(1).strip(), {})
            elif "=" in line and current is not None:
                key, value = line.split("=", 1)
                current[key.strip()] = value.strip()
    return sections


def layout_id(layout, name):
    return int(layout[name]["id"], 0)


def layout_bounds(layout, name):
    return [int(v) for v in layout[name]["bounds"].split(",")]


# ---- waiting ----


class WaitTimeout(AssertionError):
    pass


def wait_for(condition, timeout=10.0, what="condition", interval=0.02):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = condition()
        except (ProbeError, OSError, ValueError) as e:
            last = e
        else:
            if last:
                return last
        if time.monotonic() > deadline:
            raise WaitTimeout(f"timed out after {timeout}s waiting for {what}; last: {last!r}"[:4000])
        time.sleep(interval)


# ---- the probe ----


class ProbeError(RuntimeError):
    pass


class Probe:
    def __init__(self, path=None):
        self.proc = subprocess.Popen(
            ["wine", path or env_path("MORVANE_PROBE")],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )
        self._buf = b""
        # Answers come in request order. A call that gave up waiting leaves its
        # answer on the way; the next call skips it rather than take it as its own.
        self._sent = self._received = 0
        ready = self._readline(30)
        if json.loads(ready) != {"ready": True}:
            raise ProbeError(f"probe did not start: {ready!r}")

    def _readline(self, timeout):
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self._buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise ProbeError("probe did not answer in time")
            r, _, _ = select.select([fd], [], [], left)
            if r:
                chunk = os.read(fd, 1 << 20)
                if not chunk:
                    raise ProbeError("probe exited")
                self._buf += chunk
        line, self._buf = self._buf.split(b"\n", 1)
        return line.decode("latin-1")

    def call(self, *args, timeout=20):
        self.proc.stdin.write(("\t".join(str(a) for a in args) + "\n").encode("latin-1"))
        self.proc.stdin.flush()
        self._sent += 1
        deadline = time.monotonic() + timeout
        while True:
            raw = self._readline(max(0.0, deadline - time.monotonic()))
            self._received += 1
            if self._received == self._sent:
                break
        try:
            answer = json.loads(raw)
        except ValueError:
            raise ProbeError(f"{args}: bad answer {raw[:300]!r}")
        if isinstance(answer, dict) and "error" in answer:
            raise ProbeError(f"{args}: {answer['error']}")
        return answer

    def find(self, cls="-", caption="-"):
        return self.call("find", cls, caption)["hwnd"]

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b"quit\n")
                self.proc.stdin.flush()
                self.proc.wait(10)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


# ---- X input ----


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=30)


def screenshot(path, rect=None):
    """The whole screen, or the screen rectangle [left, top, width, height]."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    crop = ["-crop", "{2}x{3}+{0}+{1}".format(*rect), "+repage"] if rect else []
    subprocess.run(["import", "-window", "root", *crop, path], check=True, timeout=30,
                   stderr=subprocess.DEVNULL)
    return path


def mean_colour(rect):
    """Mean (r, g, b), 0..255, of a screen rectangle [left, top, width, height]."""
    left, top, width, height = rect
    shot = subprocess.run(["import", "-window", "root", "png:-"], capture_output=True,
                          check=True, timeout=30).stdout
    out = subprocess.run(
        ["convert", "png:-", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
         "-scale", "1x1!", "-depth", "8", "txt:-"],
        input=shot, capture_output=True, check=True, timeout=30).stdout.decode()
    m = re.search(r"\((\d+(?:\.\d+)?),(\d+(?:\.\d+)?),(\d+(?:\.\d+)?)", out.splitlines()[-1])
    return tuple(round(float(v)) for v in m.groups())


def icon_kind(rect):
    """Which standard message-box icon a screen area shows, by its colour:
    the stop icon is red, the warning yellow, information and question blue."""
    r, g, b = mean_colour(rect)
    if r > g + 40 and r > b + 40:
        return "stop"
    if r > b + 40 and g > b + 40:
        return "exclamation"
    if b > r + 20:
        return "information or question"
    return f"unknown {r, g, b}"


# ---- the program ----


class Morvane:
    """One running Morvane.exe and the probe that watches it."""

    def __init__(self, probe, exe=None, log_path=None, cwd=None):
        self.probe = probe
        self.layout = read_layout("Main")
        self._hwnds = {}
        self._stale = probe.find(MAIN_CLASS, MAIN_CAPTION)  # a predecessor not yet gone
        # Wine's own complaints (it writes them to stderr) tell why a start failed.
        self.log_path = log_path or os.devnull
        with open(self.log_path, "ab") as log:
            self.proc = subprocess.Popen(["wine", exe or env_path("MORVANE_EXE")],
                                         stdout=log, stderr=log, cwd=cwd)
        try:
            self.hwnd = wait_for(lambda: self._visible_main() or self.proc.poll() is not None, 30,
                                 "the main window")
        except WaitTimeout:
            self.kill()
            raise
        if self.hwnd is True:
            raise AssertionError(f"Morvane ended at start with code {self.proc.returncode}; "
                                 f"see {self.log_path}")
        self.win_pid = probe.call("pid", self.hwnd)["pid"]
        # The first paint and FormResize have happened once the window answers.
        self.wait_idle()

    def _visible_main(self):
        h = self.probe.find(MAIN_CLASS, MAIN_CAPTION)
        if h and h != self._stale:
            r = self.probe.call("clientrect", h)
            if r["visible"] and r["client"][2] > 0:
                return h
        return 0

    # -- reading --

    def id_of(self, name):
        return layout_id(self.layout, name)

    def tree(self):
        return self.probe.call("tree", self.hwnd)["windows"]

    def control(self, name_or_id):
        cid = self.id_of(name_or_id) if isinstance(name_or_id, str) else name_or_id
        for w in self.tree():
            if w["id"] == cid and w["hwnd"] != self.hwnd:
                return w
        raise ProbeError(f"no control with id {cid}")

    def hwnd_of(self, name):
        # Controls live as long as the window: look each up once.
        cid = self.id_of(name) if isinstance(name, str) else name
        if cid not in self._hwnds:
            self._hwnds[cid] = self.control(cid)["hwnd"]
        return self._hwnds[cid]

    def pane_text(self):
        return self.probe.call("text", self.hwnd_of("OutputWindow"))["text"]

    def pane_lines(self):
        text = self.pane_text()
        return text.split("\r\n") if text else []

    # -- the output pane (a text view of our own, read like an edit control) --

    def pane(self):
        return self.hwnd_of("OutputWindow")

    def pane_last_line(self):
        """The pane's last line, read on its own: cheap however long the pane is."""
        return self.probe.call("lastline", self.pane())["text"]

    def pane_line_count(self):
        return self.probe.call("lines", self.pane())["count"]

    def first_visible(self):
        return self.probe.call("firstvisible", self.pane())["line"]

    def scroll_info(self, bar="vert"):
        """GetScrollInfo of the pane's "vert" or "horz" bar: min, max, page, pos, track."""
        return self.probe.call("scrollinfo", self.pane(), bar)

    def selection(self):
        """EM_GETSEL: (start, end) offsets into the pane's text."""
        s = self.probe.call("sel", self.pane())
        return s["start"], s["end"]

    def clipboard(self):
        return self.probe.call("clipboard")["text"]

    def popup_menu(self):
        """The visible popup menu: hwnd (0 when none), screen rect, item captions."""
        return self.probe.call("menu")

    def combo(self):
        return self.probe.call("combo", self.hwnd_of("QueryItem"))

    def focus(self):
        return self.probe.call("focus", self.hwnd)

    def client(self, hwnd=None):
        return self.probe.call("clientrect", hwnd or self.hwnd)

    def alive(self):
        return self.proc.poll() is None and self.probe.find(MAIN_CLASS, MAIN_CAPTION) == self.hwnd

    def wait_idle(self, timeout=10):
        """Best effort: input sent so far has been handled. Tests still wait
        for what they expect to see."""
        wait_for(lambda: not self.alive() or self.probe.call("idle", self.hwnd)["ok"], timeout,
                 "the window to answer")

    def wait_pane_ends(self, last=END, timeout=15):
        return wait_for(lambda: (lambda l: l if l and l[-1] == last else None)(self.pane_lines()),
                        timeout, f"pane ending with {last!r}")

    def client_screen_rect(self):
        c = self.client()
        return [c["origin"][0], c["origin"][1], c["client"][2], c["client"][3]]

    def window_screen_rect(self):
        return self.client()["window"]

    def message_boxes(self):
        return [d for d in self.probe.call("msgbox")["dialogs"] if d["pid"] == self.win_pid]

    def message_box_icon(self, box):
        if not box["icon_hwnd"]:
            return None
        return icon_kind(self.probe.call("tree", box["icon_hwnd"])["windows"][0]["screen"])

    def wait_message_box(self, timeout=15):
        return wait_for(lambda: self.message_boxes() and self.message_boxes()[0], timeout,
                        "a message box")

    # -- acting --

    def click(self, name, x=None, y=None, button=1):
        """Clicks a control at client coordinates (its centre by default)."""
        c = self.control(name)
        cx = c["client_origin"][0] + (c["client"][2] // 2 if x is None else x)
        cy = c["client_origin"][1] + (c["client"][3] // 2 if y is None else y)
        self.click_screen(cx, cy, button)

    def click_window(self, hwnd, button=1):
        """Clicks the centre of any window, e.g. a message box's button."""
        r = self.probe.call("clientrect", hwnd)
        self.click_screen(r["origin"][0] + r["client"][2] // 2,
                          r["origin"][1] + r["client"][3] // 2, button)

    _last_click = (0.0, -100, -100)
    DOUBLE_CLICK_S = 0.6  # beyond Windows' default double-click time of 500 ms

    def _pace(self, x, y):
        # Two clicks at one spot within the double-click time are a double
        # click (an edit control then selects a word instead of taking the
        # focus); a lookup on loopback can be over that fast. Click at a
        # user's pace instead.
        when, lx, ly = self._last_click
        wait = when + self.DOUBLE_CLICK_S - time.monotonic()
        if wait > 0 and abs(x - lx) < 8 and abs(y - ly) < 8:
            time.sleep(wait)
        self._last_click = (time.monotonic(), x, y)

    def click_screen(self, x, y, button=1, holding=None):
        """A click at screen (x, y); `holding` a modifier key held meanwhile ("shift")."""
        self._pace(x, y)
        # Wine ignores a press with no motion since the last one at that
        # place, so arrive from a pixel away, as a hand would. No --sync: it
        # waits for a motion event, and the X server keeps the order anyway.
        hold = ["keydown", holding] if holding else []
        release = ["keyup", holding] if holding else []
        xdotool(*hold, "mousemove", x - 1, y, "mousemove", x, y, "click", button, *release)
        self.wait_idle()

    def press_screen(self, x, y, button=1):
        """Presses a mouse button at screen (x, y) and holds it; release_screen ends it."""
        self._pace(x, y)
        xdotool("mousemove", x - 1, y, "mousemove", x, y, "mousedown", button)
        self.wait_idle()

    def move_screen(self, x, y):
        # In steps, as a hand moves: a single jump is one motion event.
        xdotool("mousemove", x, y - 1, "mousemove", x, y)
        self.wait_idle()

    def release_screen(self, x, y, button=1):
        xdotool("mousemove", x, y, "mouseup", button)
        self.wait_idle()

    def drag_screen(self, start, end, button=1):
        """Presses at screen point `start`, moves to `end` by way of the middle, releases."""
        self.press_screen(*start, button)
        self.move_screen((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        self.move_screen(*end)
        self.release_screen(*end, button)

    def type(self, text):
        """Types `text` into the focused control. ASCII goes through X as keys;
        a character beyond it is posted as the wide WM_CHAR a keyboard layout
        for it gives, because xdotool types such a character by remapping a key
        for it, and on a busy machine Wine now and then misses the remap and
        loses or changes the character."""
        for run in re.findall(r"[\x00-\x7f]+|[^\x00-\x7f]+", text):
            if run.isascii():
                xdotool("type", "--delay", 15, "--", run)
                continue
            self.wait_idle()  # the keys before it first
            focus = self.probe.call("focus", self.hwnd)["hwnd"]
            if not self.probe.call("wchars", focus, run.encode("utf-8").decode("latin-1"))["ok"]:
                raise AssertionError(f"could not post {run!r} to window {focus}")
        self.wait_idle()

    def key(self, *keys):
        for k in keys:
            xdotool("key", "--delay", 15, k)
        self.wait_idle()

    def set_query(self, text):
        """Clicks into the query box, replaces its text with `text`."""
        self.click("QueryItem", x=20)
        self.key("End", "shift+Home", "BackSpace")  # the edit control knows no Ctrl+A
        if text:
            self.type(text)
        try:
            wait_for(lambda: self.combo()["text"] == text, 5, f"query box text {text!r}")
        except WaitTimeout as e:
            raise WaitTimeout(f"{e}; query box: {self.combo()}") from None

    def choose(self, group, index):
        """Clicks radio button `index` of a radio group (ids <group id>1, <group id>2)."""
        self.click(self.id_of(group) * 10 + 1 + index, x=8)

    def lookup(self, text, function=None, server=None, wait_end=True):
        if function is not None:
            self.choose("LookFunction", function)
        if server is not None:
            self.choose("QueryServer", server)
        self.set_query(text)
        self.key("Return")
        if wait_end:
            return self.wait_pane_ends()
        return None

    def close_window(self):
        """Alt+F4 to the main window, as a user without a window manager's close box."""
        self.click("Label1")
        self.key("alt+F4")

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class E2ETestCase(unittest.TestCase):
    """Starts the probe once per class and a fresh Morvane per test; saves a
    screenshot of every failing test (and of those that ask for one)."""

    probe = None

    @classmethod
    def setUpClass(cls):
        if os.environ.get("MORVANE_SANDBOX") != "1":
            raise unittest.SkipTest("end-to-end tests run inside tests/fixtures/sandbox.sh")
        cls.artifacts = os.environ.get("MORVANE_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts"))
        cls.probe = Probe()

    @classmethod
    def tearDownClass(cls):
        if cls.probe:
            cls.probe.close()

    def setUp(self):
        # Pictures of an earlier run of this test would only mislead.
        prefix = self._shot_prefix()
        if os.path.isdir(self.artifacts):
            for name in os.listdir(self.artifacts):
                if name.startswith(prefix) and name.endswith((".png", ".log")):
                    os.remove(os.path.join(self.artifacts, name))
        try:
            self.app = self.start_app()
        except Exception:
            # tearDown does not run after a failed setUp.
            self.shot("failed-start")
            raise

    def start_app(self, exe=None, cwd=None):
        os.makedirs(self.artifacts, exist_ok=True)
        app = Morvane(self.probe, exe=exe, cwd=cwd,
                      log_path=os.path.join(self.artifacts, self._shot_prefix() + "wine.log"))
        self.addCleanup(app.kill)
        return app

    def restart(self):
        """A fresh program for the next case of a table."""
        self.app.kill()
        self.app = self.start_app()
        return self.app

    def serve(self, server):
        self.addCleanup(server.stop)
        return server.start()

    def _shot_prefix(self):
        return self.id().split(".", 1)[-1] + "-"

    def shot(self, label, rect=None):
        """The screen, or the rectangle [left, top, width, height] of it."""
        return screenshot(os.path.join(self.artifacts, f"{self._shot_prefix()}{label}.png"), rect)

    def tearDown(self):
        # tearDown runs before the cleanups end the program: the screen still
        # shows the moment of the failure.
        if self._failed():
            try:
                self.shot("failed")
            except (OSError, subprocess.SubprocessError):
                pass

    def _failed(self):
        result = getattr(self._outcome, "result", None)
        if result is None:
            return False
        # Failures reach the result as they happen (subtests carry test_case).
        return any(getattr(t, "test_case", t) is self for t, _ in result.failures + result.errors)
