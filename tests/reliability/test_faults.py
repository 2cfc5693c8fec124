"""Faults of the program's own environment: no socket library, one that will
not start, one that lacks a function (a stand-in WSOCK32.DLL in the system folder),
and Save As onto a full disk. Each is reported as the program says it is, the
program goes on, and a second try fares the same."""
import contextlib
import os
import re
import shutil
import subprocess
import unittest


from harness import Morvane, env_path, wait_for
from prefix import system_folder
from rig import LOOKING, ReliabilityCase, Server, saved, shown, transcript

NO_ADDRESS = [LOOKING, "Winsock error: 102: The RemoteHost address is invalid (0.0.0.0).",
              "Connecting to ..."]
MISSING = "0: Failure to get Winsock functions."


def wsock32_loads(log_path):
    """What Wine's loaddll channel says about WSOCK32.DLL: (path, "native"/"builtin")
    per load, and whether the channel said anything at all."""
    with open(log_path, encoding="latin-1") as f:
        log = f.read()
    loads = re.findall(r'loaddll:build_module Loaded L"([^"]*\\\\wsock32\.dll)" at \w+: (\w+)',
                       log, re.IGNORECASE)
    return [(path.replace("\\\\", "\\").lower(), kind) for path, kind in loads], \
        "loaddll:build_module" in log


class SocketLibrary(ReliabilityCase):
    """Each case proves which library the program had: Wine's loader log names
    every WSOCK32.DLL it loads, and the stand-in leaves a mark when it loads and
    when WSAStartup is called (tests/fixtures/wsock-stub)."""

    def start_app(self):
        return None  # each case starts its own

    @contextlib.contextmanager
    def stand_in(self, stub):
        """`stub` in place of the system's WSOCK32.DLL while the block runs (None:
        the system's own, untouched); the next case starts from the system's again."""
        if not stub:
            yield
            return
        own = os.path.join(system_folder()[0], "wsock32.dll")
        kept = own + ".kept"
        shutil.copy(own, kept)
        shutil.copy(stub, own)
        try:
            yield
        finally:
            if self.app:
                self.app.kill()
            os.replace(kept, own)

    def start_with(self, label, overrides):
        """Morvane.exe with these DLL overrides, the loader's channel on and the
        stand-in told where to leave its mark: the app, the log and the mark file."""
        slug = label.replace(" ", "-")
        log_path = os.path.join(self.artifacts, self._shot_prefix() + f"wine-{slug}.log")
        mark = self.drive_c(f"wsock-mark-{slug}.txt")
        for path in (log_path, mark):
            if os.path.exists(path):
                os.remove(path)
        os.makedirs(self.artifacts, exist_ok=True)
        env = {"WINEDLLOVERRIDES": overrides, "WINEDEBUG": "+loaddll",
               "WSOCK_STUB_MARK": "C:\\" + os.path.basename(mark)}
        saved_env = {k: os.environ.get(k) for k in env}
        os.environ.update(env)
        try:
            self.app = Morvane(self.probe, log_path=log_path)
        finally:
            for k, v in saved_env.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
        self.addCleanup(self.app.kill)
        return self.app, log_path, mark

    def enter(self):
        self.app.click("QueryItem", x=20)
        self.app.key("End", "Return")

    def test_unusable_library_is_reported_and_the_program_goes_on(self):
        # A server that must never be reached: without the library nothing connects.
        server = self.serve(Server(lines=["unreachable"]))
        stub_dll = (system_folder()[1] + "\\wsock32.dll").lower()
        # label, overrides, stand-in, what its mark holds after two tries: one
        # that will not start is tried once, one that lacks a function every time
        cases = [("absent", "mscoree,mshtml=;wsock32=", None, None),
                 ("refuses to start", "mscoree,mshtml=;wsock32=n",
                  env_path("MORVANE_WSOCK_NOSTART"), ["load nostart", "WSAStartup"]),
                 ("lacks select", "mscoree,mshtml=;wsock32=n",
                  env_path("MORVANE_WSOCK_MISSING"), ["load missing"] * 2)]
        for label, overrides, stub, marked in cases:
            with self.subTest(label), self.stand_in(stub):
                if self.app:
                    self.app.kill()
                app, log_path, mark = self.start_with(label, overrides)
                app.lookup("smith", function=0, wait_end=False)
                missing = stub == env_path("MORVANE_WSOCK_MISSING")
                # Each try ends the same way: a library lacking a function is
                # reported every time, one that cannot be used leaves no address.
                each = [LOOKING] if missing else NO_ADDRESS
                for tries in (1, 2):
                    if tries == 2:
                        self.enter()
                    if missing:
                        box = app.wait_message_box()
                        self.assertEqual(box["texts"], [MISSING])
                        app.click_window(box["buttons"][0]["hwnd"])
                        wait_for(lambda: not app.message_boxes(), 10, "the message box to close")
                    wait_for(lambda: app.pane_lines() == each * tries, 10,
                             f"the pane to read {each * tries}")
                combo = app.combo()
                self.assertEqual((combo["enabled"], combo["text"], combo["items"]),
                                 (True, "smith", []))
                self.assertEqual(app.message_boxes(), [])
                self.assertTrue(app.alive())
                app.close_window()
                self.assertEqual(app.wait_exit(), 0)

                # Which library it had.
                loads, logged = wsock32_loads(log_path)
                self.assertTrue(logged, f"no loader trace in {log_path}")
                if stub:
                    self.assertEqual(set(loads), {(stub_dll, "native")}, log_path)
                    with open(mark) as f:
                        self.assertEqual(f.read().splitlines(), marked)
                else:
                    self.assertEqual(loads, [], f"a WSOCK32.DLL was loaded: {log_path}")
                    self.assertFalse(os.path.exists(mark), "a stand-in ran")
        self.assertEqual(server.connection_count(), 0)


class DiskFull(ReliabilityCase):
    def test_save_onto_a_full_disk_keeps_the_old_file_and_the_pane(self):
        full = self.drive_c("full")
        os.makedirs(full)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full], check=True)
        self.addCleanup(subprocess.run, ["umount", full], check=False)
        with open(os.path.join(full, "kept.txt"), "wb") as f:
            f.write(b"old\r\n")
        server = self.serve(Server(lines=[f"{n:05d} " + "x" * 60 for n in range(1500)]))
        self.app.lookup("smith", function=0)
        expected = transcript("smith", server.sent(0))
        self.assertEqual(self.pane_bytes(), shown(expected))
        self.assertGreater(len(saved(expected)), 64 * 1024)

        self.save_as("C:\\full\\kept.txt")
        self.assertEqual(self.error_box(), ["Disk full"])
        with open(os.path.join(full, "kept.txt"), "rb") as f:
            self.assertEqual(f.read(), b"old\r\n")
        self.assertEqual(os.listdir(full), ["kept.txt"])  # no half-written file left
        self.assertEqual(self.pane_bytes(), shown(expected))
        # Room again: the same save goes through.
        self.assertEqual(self.save_and_read("after-full.txt"), saved(expected))


if __name__ == "__main__":
    unittest.main()
