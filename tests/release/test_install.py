"""The installer under Wine, as a user or a deployment tool runs it: silent
install, the files, the Start-menu shortcut and the Add/Remove Programs entry,
the installed program's window, then the silent uninstall the entry names and
nothing left behind. Runs inside tests/fixtures/sandbox.sh (own Wine prefix).

Environment: MORVANE_SETUP, MORVANE_RELEASE_EXE."""
import os
import re
import subprocess
import tempfile
import time
import unittest

import prefix

INSTALLED = ["Morvane.exe", "README.txt", "LICENSE.txt", "Uninstall.exe"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Morvane"


def install_folder():
    """(Windows path, Unix path) of the folder the installers put Morvane in:
    Program Files (x86) under WoW64, where the prefix says 32-bit programs go."""
    folder = prefix.program_files() + r"\Morvane"
    return folder, prefix.host_path(folder)


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out after {timeout} s waiting for {what}")


def wine(*args, timeout=120):
    """Runs a Windows program to its end. Output goes through files, not pipes:
    the Wine services the first call starts inherit them and keep pipes open."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        rc = subprocess.run(["wine", *args], stdout=out, stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(args, rc, out.read().decode("cp1252", "replace"),
                                           err.read().decode("cp1252", "replace"))


def uninstall_entry():
    """{name: (type, value)} of the uninstall key, or None when it is absent."""
    r = wine("reg", "query", UNINSTALL_KEY, prefix.REG_32)
    if r.returncode != 0:
        return None
    values = {}
    for line in r.stdout.splitlines():
        m = re.match(r"\s+(\S+)\s+(REG_\w+)\s+(.*?)\s*$", line)
        if m:
            values[m.group(1)] = (m.group(2), m.group(3))
    return values


def main_window():
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Morvane$"],
                       capture_output=True, text=True)
    return r.stdout.split()


@unittest.skipUnless(os.environ.get("MORVANE_SANDBOX") == "1", "needs tests/fixtures/sandbox.sh")
class InstallUninstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        install_win, cls.install_dir = install_folder()
        cls.exe_win = install_win + r"\Morvane.exe"
        cls.shortcut = prefix.host_path(r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Morvane.lnk")

    def test_silent_install_run_and_uninstall(self):
        r = wine(os.environ["MORVANE_SETUP"], "/S")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.check_installed()
        self.check_runs()
        self.check_uninstalls()

    def check_installed(self):
        self.assertEqual(sorted(os.listdir(self.install_dir)), sorted(INSTALLED))
        with open(os.environ["MORVANE_RELEASE_EXE"], "rb") as a, \
                open(os.path.join(self.install_dir, "Morvane.exe"), "rb") as b:
            self.assertEqual(a.read(), b.read(), "installed exe is not the Release build")
        # A shell link stores its target's path; ours must be the installed exe.
        with open(self.shortcut, "rb") as f:
            link = f.read()
        self.assertTrue(self.exe_win.encode("cp1252") in link or self.exe_win.encode("utf-16-le") in link,
                        "shortcut does not point at the installed exe")

        entry = uninstall_entry()
        self.assertIsNotNone(entry, "no uninstall entry")
        uninstaller = '"' + self.exe_win.replace("Morvane.exe", "Uninstall.exe") + '"'
        expected = {
            "DisplayName": ("REG_SZ", "Morvane"),
            "DisplayVersion": ("REG_SZ", "1.0.0"),
            "Publisher": ("REG_SZ", "Morvane developers"),
            "DisplayIcon": ("REG_SZ", self.exe_win + ",0"),
            "UninstallString": ("REG_SZ", uninstaller),
            "QuietUninstallString": ("REG_SZ", uninstaller + " /S"),
        }
        for name, value in expected.items():
            with self.subTest(name):
                self.assertEqual(entry.get(name), value)
        kind, size = entry["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        exe_kb = os.path.getsize(os.path.join(self.install_dir, "Morvane.exe")) // 1024
        self.assertTrue(exe_kb <= int(size, 0) < 4 * exe_kb, f"EstimatedSize {size}")

    def check_runs(self):
        proc = subprocess.Popen(["wine", self.exe_win], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            wait_for(main_window, 30, "the installed Morvane's window")
            # taskkill without /f posts WM_CLOSE, as the close box does.
            wine("taskkill", "/im", "Morvane.exe", timeout=30)
            self.assertEqual(proc.wait(30), 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

    def check_uninstalls(self):
        quiet = uninstall_entry()["QuietUninstallString"][1]
        m = re.fullmatch(r'"([^"]+)"\s*(.*)', quiet)
        # The uninstaller copies itself to %TEMP%, starts the copy and returns.
        r = wine(m.group(1), *m.group(2).split())
        self.assertEqual(r.returncode, 0, r.stderr)
        wait_for(lambda: not os.path.exists(self.install_dir), 60, "the install folder to go")
        wait_for(lambda: uninstall_entry() is None, 30, "the uninstall entry to go")
        self.assertFalse(os.path.exists(self.shortcut), "shortcut left behind")


if __name__ == "__main__":
    unittest.main()
