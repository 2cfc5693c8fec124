"""Shared parts of the reliability tests: hostile server modes on top of the
e2e whois server, the pane's line rules written out independently of the
program, and a few actions (Save As, Clear, the process's counters)."""
import json
import os
import socket
import subprocess
import struct
import threading
import time

from harness import END, E2ETestCase, wait_for
import whoisd

# The window answering a message slower than this is a hang. Loose on purpose:
# the suite runs beside builds on every CPU, and the benchmark judges speed.
HANG_MS = 2000
LOOKING = "Looking up host information."
CONNECTING = "Connecting to 127.0.0.1..."
RESET_LINE = "Winsock error: Winsock error in recv() [10054] Connection reset by peer."
REFUSED_LINE = "Winsock error: [10061] Connection refused."
LIMIT = 2048
PLACEHOLDER = 0xB7
CLEAR, PRINT, SAVE_AS = 0, 1, 2  # the pane's popup menu


# ---- the line rules, from the program's description, not its code ----


def pieces(data, limit=LIMIT):
    """The pane lines a reply becomes: cut at LF (dropped); a run of `limit`
    bytes without LF is a piece of its own (CR counts); one trailing CR of
    each piece dropped; bytes after the last LF are a last piece."""
    out = []
    segments = data.split(b"\n")
    for n, seg in enumerate(segments):
        last = n == len(segments) - 1
        full = len(seg) // limit
        out += [seg[i * limit:(i + 1) * limit] for i in range(full)]
        rest = seg[full * limit:]
        if not last or rest:
            out.append(rest)
    return [p[:-1] if p.endswith(b"\r") else p for p in out]


def transcript(query, reply, error=None):
    """The pane after one whois lookup whose server sent `reply`."""
    lines = [LOOKING, CONNECTING, f"Looking up: {query}", " "]
    lines = [l.encode("latin-1") for l in lines] + pieces(reply)
    if error:
        lines.append(error.encode("latin-1"))
    return lines + [b" ", END.encode()]


def shown(lines):
    """The pane's text as WM_GETTEXT gives it: CR LF between lines, NUL as the placeholder."""
    return b"\r\n".join(lines).replace(b"\0", bytes([PLACEHOLDER]))


def saved(lines):
    """The saved file: every line as stored (NUL kept), CR LF after each."""
    return b"".join(l + b"\r\n" for l in lines)


# ---- servers ----


def mode_bigline(s):
    # One line with no LF at all, in 64 KB sends; a pattern, so a lost or
    # doubled stretch shows.
    size = s.server.opts.get("size", 10 * 1024 * 1024)
    pattern = bytes(range(0x21, 0x7F)) * 700
    block = pattern[:65536 - 65536 % 94]
    sent = 0
    while sent < size:
        part = block[: min(len(block), size - sent)]
        s.send(part)
        sent += len(part)


def byquery_reply(query):
    """What mode_byquery sends for a query, and the error line the pane then shows."""
    reply = b"".join(b"%s line %d\r\n" % (query, i) for i in range(6))
    kind = query[:1]
    if kind == b"n":
        return reply, None
    if kind == b"r":
        return reply[:40], RESET_LINE
    return b"", None


def mode_byquery(s):
    """The query's first letter picks what happens, so one server serves a
    mixed run: n normal, e empty (close at once), r reset mid-reply."""
    query = s.received.split(b"\r", 1)[0]
    reply, error = byquery_reply(query)
    s.send(reply)
    if error:
        time.sleep(0.03)
        s.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        s.abort = True


def mode_burstreset(s):
    # A burst, then a reset at once: what the kernel had not sent yet is lost
    # on the way, so the client gets some prefix of it.
    s.send(b"".join(b"burst line %06d\r\n" % i for i in range(s.server.opts.get("count", 50000))))
    s.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.abort = True


def mode_flood(s):
    # Lines without end, until the client goes away or the server stops.
    n = 0
    while not s.server.stopping.is_set():
        s.send(b"".join(b"flood line %d\r\n" % i for i in range(n, n + 1000)))
        n += 1000


EXTRA_MODES = {"burstreset": mode_burstreset, "flood": mode_flood, "bigline": mode_bigline,
               "byquery": mode_byquery}


class Server(whoisd.Server):
    """whoisd's server with the modes above as well. `pause()`/`resume()`
    close and reopen the listening port, for refused connections."""

    def __init__(self, mode="lines", *args, **kw):
        extra = EXTRA_MODES.get(mode)
        super().__init__("lines" if extra else mode, *args, **kw)
        self.mode, self._extra = mode, extra
        if mode == "byquery":
            self.drain_timeout = 0.5

    def _reply(self, s):
        if not self._extra:
            return super()._reply(s)
        s.read_query()
        self._extra(s)

    def pause(self):
        # shutdown wakes the accept() of the other thread, which would keep
        # the listening socket alive past a mere close().
        self._listener.shutdown(socket.SHUT_RDWR)
        self._listener.close()

    def resume(self):
        # The same port again, without a second lifetime timer.
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind((self.host, self.port))
        self._listener.listen(16)
        threading.Thread(target=self._accept_loop, daemon=True).start()

    def sent(self, index=0, timeout=60.0):
        self.received(index + 1, timeout)
        return self.sessions[index].sent


# ---- the program ----


class ReliabilityCase(E2ETestCase):
    """E2ETestCase with the pane read as bytes and the pane's commands."""

    def pane_bytes(self):
        return self.app.pane_text().encode("latin-1")

    def wait_ended(self, timeout=30):
        """The lookup's end: the last line is END and the box is enabled."""
        # Never the whole text: the pane may hold megabytes.
        wait_for(lambda: self.app.combo()["enabled"] and self.app.pane_last_line() == END,
                 timeout, "the lookup to end")

    def counters(self):
        """The process's handles, GDI objects, windows and memory.
        GetProcessHandleCount and GetGuiResources (the probe's "gui") say 0
        under Wine, so counters.exe counts the system handle list, the GDI
        table and the windows instead; USER objects other than windows cannot
        be counted from outside there."""
        gui = self.app.probe.call("gui", self.app.win_pid)
        out = subprocess.run(["wine", os.environ["MORVANE_COUNTERS"], str(self.app.win_pid)],
                             capture_output=True, check=True, timeout=60).stdout
        counts = json.loads(out.decode().strip().splitlines()[-1])
        return {"handles": counts["handles"], "gdi": counts["gdi"], "windows": counts["windows"],
                "gdi_api": gui["gdi"], "user_api": gui["user"], "handles_api": gui["handles"],
                "pagefile": gui["pagefile"], "working_set": gui["working_set"],
                "rss_kb": rss_kb(self.app.proc.pid)}

    def ping_ms(self):
        answer = self.app.probe.call("ping", self.app.hwnd)
        self.assertTrue(answer["ok"], "the window did not answer")
        return answer["ms"]

    def menu(self, item):
        self.app.click("OutputWindow", button=3)
        time.sleep(0.3)
        self.app.key(*["Down"] * (item + 1), "Return")

    def dialog(self, what, timeout=15):
        return wait_for(lambda: self.app.message_boxes() and self.app.message_boxes()[0],
                        timeout, what)

    def no_dialog_left(self):
        wait_for(lambda: not self.app.message_boxes(), 15, "every dialog to close")

    def save_as(self, typed):
        """Save As... from the popup menu, the path typed into the real dialog."""
        self.menu(SAVE_AS)
        self.dialog("the save dialog")
        self.app.key("ctrl+a")
        self.app.type(typed)
        self.app.key("Return")

    def error_box(self):
        box = self.dialog("the error report")
        texts = box["texts"]
        self.app.click_window(box["buttons"][0]["hwnd"])
        self.no_dialog_left()
        return texts

    def drive_c(self, *parts):
        return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)

    def save_and_read(self, name):
        """Saves the pane to C:\\<name> and returns the file's bytes."""
        path = self.drive_c(name)
        if os.path.exists(path):
            os.remove(path)
        self.save_as("C:\\" + name)
        wait_for(lambda: os.path.exists(path), 30, "the saved file")
        self.no_dialog_left()
        with open(path, "rb") as f:
            return f.read()


def rss_kb(pid):
    """VmRSS of the Wine process (the Popen'ed wine execs the program's loader)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None
