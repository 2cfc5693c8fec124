"""Morvane.exe unpacked into Downloads, beside planted DLLs (planting.py), and
started from there: the current folder is Downloads, the exe sits in the
unpacked folder below it, and both hold a marker under every name. A lookup,
a screen reader's and a UI Automation client's first questions to the pane
(the libraries that answer them load only then), Save As, the Font and Print
dialogs and the About box, each opened and cancelled: everything works and no
planted DLL was loaded. Then, in the same folders with the same overrides, a
program without Morvane's restriction (bare_load.c) loads each name planted
beside the exe by its bare name and runs every marker: a marker that could
never load would prove nothing.

Runs in tests/fixtures/sandbox.sh under tests/print/with-cups.sh, so that
Print shows its dialog. Environment: MORVANE_EXE, MORVANE_PROBE, MORVANE_MARKER,
MORVANE_BARE_LOAD."""
import contextlib
import ntpath
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (ABOUT_CAPTION, ABOUT_CLASS, END, E2ETestCase, Morvane, ProbeError, env_path,
                     wait_for)
import prefix
from planting import BESIDE_EXE, NAMES, downloads, markers, overrides, plant
from whoisd import Server

REPLY = ["Domain Name: SMITH.EXAMPLE", "Registrar: Example"]
PRINT, SAVE_AS = 1, 2
OK_BUTTON = 205  # the About box's
DOCUMENT = 50030  # UIA_DocumentControlTypeId


@contextlib.contextmanager
def planted_run(folder):
    """Processes started inside prefer native DLLs and start in `folder`; the
    probe, already running, is not one of them."""
    saved_env, saved_cwd = os.environ.get("WINEDLLOVERRIDES"), os.getcwd()
    os.environ["WINEDLLOVERRIDES"] = overrides()
    os.chdir(folder)
    try:
        yield
    finally:
        os.chdir(saved_cwd)
        if saved_env is None:
            del os.environ["WINEDLLOVERRIDES"]
        else:
            os.environ["WINEDLLOVERRIDES"] = saved_env


class PlantedDlls(E2ETestCase):
    def start_app(self):
        self.downloads = downloads()
        self.unpacked = os.path.join(self.downloads, "Morvane-1.0.0")
        plant(env_path("MORVANE_MARKER"), self.downloads, NAMES)
        plant(env_path("MORVANE_MARKER"), self.unpacked, BESIDE_EXE)
        # Under WoW64 the 64-bit system folder gets a marker under every name too:
        # a 32-bit program whose loader reached past its own system folder
        # (syswow64) into that one would run it.
        self.native = prefix.other_system_folder()
        self.planted = [self.downloads, self.unpacked] + ([self.native] if self.native else [])
        if self.native:
            plant(env_path("MORVANE_MARKER"), self.native, BESIDE_EXE)
        exe = os.path.join(self.unpacked, "Morvane.exe")
        shutil.copyfile(env_path("MORVANE_EXE"), exe)
        with planted_run(self.downloads):
            os.makedirs(self.artifacts, exist_ok=True)
            app = Morvane(self.probe, exe=exe,
                          log_path=os.path.join(self.artifacts, self._shot_prefix() + "wine.log"))
        self.addCleanup(app.kill)
        return app

    def ask(self, *command):
        """The probe's answer, or what went wrong: the markers are looked at first."""
        try:
            return self.probe.call(*command)
        except ProbeError as e:
            return {"error": str(e)}

    def bare_loads(self, names):
        """bare_load.exe beside the planted DLLs, run as Morvane was: {name: the path it got}."""
        exe = os.path.join(self.unpacked, "bare_load.exe")
        shutil.copyfile(env_path("MORVANE_BARE_LOAD"), exe)
        # Output through a file of this sandbox: Wine's services may hold a pipe open.
        with planted_run(self.downloads), tempfile.TemporaryFile() as f:
            subprocess.run(["wine", exe, *names], stdout=f, stderr=subprocess.DEVNULL,
                           check=True, timeout=120)
            f.seek(0)
            lines = f.read().decode("latin-1").splitlines()
        return dict(line.split("\t", 1) for line in lines if "\t" in line)

    def menu(self, item):
        self.app.click("OutputWindow", button=3)
        time.sleep(0.3)
        self.app.key(*["Down"] * (item + 1), "Return")

    def cancel_dialog(self, what):
        box = wait_for(lambda: self.app.message_boxes() and self.app.message_boxes()[0], 15, what)
        # A library that failed to load shows the error report instead.
        self.assertNotEqual(box["caption"], "Morvane", f"an error report, not {what}: {box}")
        self.app.key("Escape")
        wait_for(lambda: not self.app.message_boxes(), 10, f"{what} to close")

    def test_lookup_dialogs_and_about_box_load_no_planted_dll(self):
        app = self.app
        server = self.serve(Server(lines=REPLY))
        lines = app.lookup("smith")
        self.assertEqual(lines[-1], END)
        for line in REPLY:
            self.assertIn(line, lines)
        self.assertEqual(server.sessions[0].received, b"smith\r\n")

        # A screen reader and a UI Automation client ask: the pane gives its own
        # answers, not the system's defaults, so oleacc.dll, UIAutomationCore.dll
        # and oleaut32.dll were loaded for them.
        msaa, uia = self.ask("msaa", app.pane()), self.ask("uia", app.pane())
        self.assertEqual(markers(*self.planted), [])
        self.assertEqual((msaa.get("name"), msaa.get("value")), ("Output", END), msaa)
        self.assertEqual(uia, {"controlType": DOCUMENT, "name": "Output"})

        self.menu(SAVE_AS)
        self.cancel_dialog("the save dialog")
        app.click("SpeedButton1")
        self.cancel_dialog("the font dialog")
        self.menu(PRINT)
        self.cancel_dialog("the print dialog")
        app.click("SpeedButton2")
        about = self.probe.find(ABOUT_CLASS, ABOUT_CAPTION)
        shown = lambda: self.probe.call("clientrect", about)["visible"]  # noqa: E731
        wait_for(shown, 10, "the About box")
        ok = next(w["hwnd"] for w in self.probe.call("tree", about)["windows"] if w["id"] == OK_BUTTON)
        app.click_window(ok)
        wait_for(lambda: not shown(), 10, "the About box to close")

        self.assertTrue(app.alive())
        self.assertEqual(app.pane_lines(), lines, "the pane changed")
        app.close_window()
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(markers(*self.planted), [])

        # Without the restriction each planted name beside the exe does load, and its marker runs.
        got = self.bare_loads(BESIDE_EXE)
        planted = {name: ntpath.join(self.windows_path(self.unpacked), name) for name in BESIDE_EXE}
        self.assertEqual({n: p.lower() for n, p in got.items()},
                         {n: p.lower() for n, p in planted.items()})
        self.assertEqual(sorted(p.lower() for p in markers(self.unpacked)),
                         sorted(p.lower() for p in planted.values()))
        if self.native:
            # And the 64-bit folder's markers run when asked for by that path.
            native = [r"C:\windows\sysnative" + "\\" + name for name in BESIDE_EXE]
            got = self.bare_loads(native)
            self.assertEqual({p.lower() for p in got.values()}, {p.lower() for p in native})
            self.assertEqual(sorted(p.lower() for p in markers(self.native)),
                             sorted(p.lower() for p in native))

    def windows_path(self, path):
        """C:\\... for a path inside the prefix's drive_c."""
        drive_c = os.path.join(os.path.realpath(os.environ["WINEPREFIX"]), "drive_c")
        return "C:\\" + os.path.relpath(os.path.realpath(path), drive_c).replace("/", "\\")


if __name__ == "__main__":
    unittest.main()
