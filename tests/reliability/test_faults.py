"""Faults of the program's own environment: no socket library, one that will
not start, one that lacks a function (a stand-in WSOCK32.DLL in the system folder),
and Save As onto a full disk. Each is reported as the program says it is, the
program goes on, and a second try fares the same."""
import os
import shutil
import subprocess
import unittest

import system_dll

from harness import Morvane, env_path, wait_for
from rig import LOOKING, ReliabilityCase, Server, saved, shown, transcript

NO_ADDRESS = [LOOKING, "Winsock error: 102: The RemoteHost address is invalid (0.0.0.0).",
              "Connecting to ..."]
MISSING = "0: Failure to get Winsock functions."


class SocketLibrary(ReliabilityCase):
    def start_app(self):
        return None  # each case starts its own

    def start_with(self, overrides, stub):
        """Morvane.exe with the stand-in DLL in the system folder, where the
        program loads it from, until the case ends."""
        folder = self.drive_c("stub-" + os.path.basename(os.path.dirname(stub or "none")))
        os.makedirs(folder, exist_ok=True)
        exe = shutil.copy(env_path("MORVANE_EXE"), folder)
        if stub:
            self.addCleanup(system_dll.install(stub))
        saved_env = os.environ.get("WINEDLLOVERRIDES")
        os.environ["WINEDLLOVERRIDES"] = overrides
        try:
            self.app = Morvane(self.probe, exe=exe,
                               log_path=os.path.join(self.artifacts, self._shot_prefix() + "wine.log"))
        finally:
            os.environ["WINEDLLOVERRIDES"] = saved_env or ""
        self.addCleanup(self.app.kill)
        return self.app

    def enter(self):
        self.app.click("QueryItem", x=20)
        self.app.key("End", "Return")

    def test_unusable_library_is_reported_and_the_program_goes_on(self):
        # A server that must never be reached: without the library nothing connects.
        server = self.serve(Server(lines=["unreachable"]))
        cases = [("absent", "mscoree,mshtml=;wsock32=", None),
                 ("refuses to start", "mscoree,mshtml=;wsock32=n", env_path("MORVANE_WSOCK_NOSTART")),
                 ("lacks select", "mscoree,mshtml=;wsock32=n", env_path("MORVANE_WSOCK_MISSING"))]
        for n, (label, overrides, stub) in enumerate(cases):
            with self.subTest(label):
                if n:
                    self.app.kill()
                app = self.start_with(overrides, stub)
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
