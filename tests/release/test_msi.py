"""The MSI: its tables read back with msiinfo, the files it carries, and Wine's
msiexec running it as a deployment tool would: silent install, a later
version replacing it, an earlier one refused, silent removal that leaves
nothing behind. The msiexec part runs inside tests/fixtures/sandbox.sh.

Environment: MORVANE_MSI, MORVANE_ZIP, MORVANE_RELEASE_EXE, MORVANE_SOURCE."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
import zipfile

import prefix
from test_install import install_folder, wait_for, wine

SOURCE = os.environ["MORVANE_SOURCE"]
MSI = os.environ["MORVANE_MSI"]
sys.path.insert(0, os.path.join(SOURCE, "packaging"))
from package import source_date_epoch  # noqa: E402

# Must never change: it is how a later version finds the one installed.
UPGRADE_CODE = "{BC501DC2-D319-4A80-8334-1807220A223D}"
DOWNGRADE = ("NOT WIX_DOWNGRADE_DETECTED", "A later version of Morvane is already installed.")
# msiexec's exit code for a refused install; a Unix exit status keeps its low byte.
ERROR_INSTALL_FAILURE = 1603
INSTALLED = ["LICENSE.txt", "Morvane.exe", "README.txt"]
UNINSTALL = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"


def table(path, name):
    """The rows of an MSI table, as dicts by column name."""
    out = subprocess.run(["msiinfo", "export", path, name], capture_output=True, text=True,
                         check=True).stdout
    lines = out.split("\r\n") if "\r\n" in out else out.split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, l.split("\t"))) for l in lines[3:] if l]


def properties(path):
    return {r["Property"]: r["Value"] for r in table(path, "Property")}


def summary(path):
    out = subprocess.run(["msiinfo", "suminfo", path], capture_output=True, text=True,
                         check=True).stdout
    return dict(l.split(": ", 1) for l in out.splitlines() if ": " in l)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def read_log(path):
    """An msiexec log as text: UTF-16 with a byte-order mark, or the ANSI code page."""
    raw = read(path)
    return raw.decode("utf-16" if raw[:2] == b"\xff\xfe" else "cp1252", "replace")


def action_result(log, action):
    """The result an msiexec log gives an action: 1 when it succeeded, 0 when it failed."""
    m = re.search(rf"Action ended [\d:]+: {action}\. Return value (\d+)\.", log)
    return int(m.group(1)) if m else None


def build_msi(version, stage, out):
    """An MSI of another version from the same files, the way the package target builds one."""
    subprocess.run([sys.executable, os.path.join(SOURCE, "packaging", "msi.py"),
                    "--wxs", os.path.join(SOURCE, "packaging", "Morvane.wxs"), "--stage", stage,
                    "--icon", os.path.join(SOURCE, "resources", "images", "Morvane.ico"),
                    "--version", version, "--source", SOURCE, "--out", out],
                   check=True, stdout=subprocess.DEVNULL)
    return out


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Tables(unittest.TestCase):
    def test_product(self):
        props = properties(MSI)
        expected = {"ProductName": "Morvane", "ProductVersion": "1.0.0",
                    "Manufacturer": "Morvane developers", "UpgradeCode": UPGRADE_CODE,
                    "ALLUSERS": "1", "ARPPRODUCTICON": "Morvane.ico"}
        for name, value in expected.items():
            with self.subTest(name):
                self.assertEqual(props.get(name), value)
        self.assertNotEqual(props["ProductCode"].upper(), UPGRADE_CODE)
        # Not the Icon table itself: exporting it writes the icons to the current folder.
        streams = subprocess.run(["msiinfo", "streams", MSI], capture_output=True, text=True,
                                 check=True).stdout.split()
        self.assertIn("Icon.Morvane.ico", streams)

    def test_shortcut_in_the_start_menu_to_the_installed_exe(self):
        self.assertEqual(
            [(s["Directory_"], s["Name"], s["Component_"], s["Target"], s["WkDir"])
             for s in table(MSI, "Shortcut")],
            [("ProgramMenuFolder", "Morvane", "MorvaneExe", "[#MorvaneExe]", "INSTALLDIR")])
        files = {f["File"]: f for f in table(MSI, "File")}
        self.assertEqual(files["MorvaneExe"]["FileName"], "Morvane.exe")
        dirs = {d["Directory"]: (d["Directory_Parent"], d["DefaultDir"]) for d in table(MSI, "Directory")}
        self.assertEqual(dirs["INSTALLDIR"], ("ProgramFilesFolder", "Morvane"))
        self.assertEqual(dirs["ProgramMenuFolder"][0], "TARGETDIR")

    def test_a_later_version_installed_refuses_this_one(self):
        self.assertEqual([(r["Condition"], r["Description"]) for r in table(MSI, "LaunchCondition")],
                         [DOWNGRADE])

    def test_earlier_versions_are_removed_before_install(self):
        upgrades = table(MSI, "Upgrade")
        self.assertTrue(all(u["UpgradeCode"] == UPGRADE_CODE for u in upgrades))
        older = [u for u in upgrades if u["ActionProperty"] == "WIX_UPGRADE_DETECTED"]
        self.assertEqual([(u["VersionMin"], u["VersionMax"]) for u in older], [("", "1.0.0")])
        sequence = {r["Action"]: int(r["Sequence"]) for r in table(MSI, "InstallExecuteSequence")}
        self.assertIn("FindRelatedProducts", sequence)
        self.assertLess(sequence["RemoveExistingProducts"], sequence["InstallInitialize"])

    def test_carries_the_files_of_the_zip(self):
        with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(os.environ["MORVANE_ZIP"]) as z:
            # cwd too: msiextract writes the Icon table beside it, whatever -C says.
            subprocess.run(["msiextract", "-C", tmp, MSI], cwd=tmp, check=True,
                           stdout=subprocess.DEVNULL)
            folder = os.path.join(tmp, "Program Files", "Morvane")
            self.assertEqual(sorted(os.listdir(folder)), INSTALLED)
            for name in INSTALLED:
                with self.subTest(name):
                    self.assertTrue(read(os.path.join(folder, name)) == z.read(name))
            self.assertTrue(read(os.path.join(folder, "Morvane.exe"))
                            == read(os.environ["MORVANE_RELEASE_EXE"]))

    def test_summary_carries_no_build_clock_or_random_code(self):
        # wixl writes the clock and a random package code; msi.py replaces them.
        info = summary(MSI)
        self.assertEqual(info["Template"], "Intel;1033")
        code = uuid.UUID(info["Revision number (UUID)"])
        self.assertEqual(code.version, 5, "package code is not derived from the contents")
        self.assertEqual(info["Created"], time.asctime(time.localtime(source_date_epoch(SOURCE))))
        self.assertEqual(info["Last saved"], info["Created"])


@unittest.skipUnless(os.environ.get("MORVANE_SANDBOX") == "1", "needs tests/fixtures/sandbox.sh")
class Msiexec(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="morvane-msi-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.drive_c = os.path.join(os.environ["WINEPREFIX"], "drive_c")
        self.install_win, self.install_dir = install_folder()

    def msiexec(self, *args, log=None):
        extra = ["/l*v", windows_path(log)] if log else []
        return wine("msiexec", *args, "/qn", *extra, timeout=180).returncode

    def products(self):
        """{product code: DisplayVersion} of the Morvane entries in Add/Remove Programs."""
        r = wine("reg", "query", UNINSTALL, "/s", prefix.REG_32)
        found, key = {}, None
        for line in r.stdout.splitlines():
            if line.startswith("HKEY_"):
                key = line.rsplit("\\", 1)[-1]
                values = found.setdefault(key, {})
            elif key:
                m = re.match(r"\s+(\S+)\s+REG_\w+\s+(.*?)\s*$", line)
                if m:
                    values[m.group(1)] = m.group(2)
        return {k: v for k, v in found.items() if v.get("DisplayName") == "Morvane"}

    def files(self):
        return sorted(os.path.relpath(os.path.join(d, f), self.drive_c)
                      for d, _, names in os.walk(self.drive_c) for f in names)

    def registry_traces(self, codes):
        """Lines of the registry that name Morvane or one of its codes."""
        spellings = {"morvane"}
        for code in codes:
            spellings |= {code.strip("{}").lower(), "".join(self.packed_guid(code)).lower()}
        lines = []
        # Both registry views: a trace in the one the program does not read is one too.
        for hive in (r"HKLM\Software", r"HKCU\Software"):
            for view in ("/reg:32", "/reg:64"):
                out = wine("reg", "query", hive, "/s", view, timeout=180).stdout
                lines += [l for l in out.splitlines() if any(s in l.lower() for s in spellings)]
        return lines

    def test_install_upgrade_refuse_downgrade_and_remove(self):
        with zipfile.ZipFile(os.environ["MORVANE_ZIP"]) as z:
            stage = os.path.join(self.tmp, "stage")
            z.extractall(stage)
        later = build_msi("1.0.1", stage, os.path.join(self.tmp, "Morvane-1.0.1.msi"))
        codes = [UPGRADE_CODE, properties(MSI)["ProductCode"], properties(later)["ProductCode"]]
        before = self.files()
        self.assertEqual(self.registry_traces(codes), [])

        log = os.path.join(self.tmp, "install.log")
        self.assertEqual(self.msiexec("/i", MSI, log=log), 0)
        self.assertEqual(action_result(read_log(log), "LaunchConditions"), 1)
        self.assertEqual(sorted(os.listdir(self.install_dir)), INSTALLED)
        self.assertTrue(read(os.path.join(self.install_dir, "Morvane.exe"))
                        == read(os.environ["MORVANE_RELEASE_EXE"]))
        code = properties(MSI)["ProductCode"]
        self.assertEqual(list(self.products()), [code])
        entry = self.products()[code]
        self.assertEqual((entry.get("DisplayVersion"), entry.get("Publisher")),
                         ("1.0.0", "Morvane developers"))
        self.assertEqual(entry.get("UninstallString"), f"MsiExec.exe /X{code}")
        self.check_icon(code)
        shortcut = self.check_shortcut(log)

        # The later version replaces this one: one entry, one set of files.
        self.assertEqual(self.msiexec("/i", later), 0)
        self.assertEqual({v.get("DisplayVersion") for v in self.products().values()}, {"1.0.1"})
        self.assertEqual(len(self.products()), 1)
        self.assertEqual(sorted(os.listdir(self.install_dir)), INSTALLED)
        self.assertTrue(os.path.exists(shortcut))

        # An earlier one is refused, by the downgrade's launch condition and for
        # nothing else. Wine's msiexec logs no message text at /qn (it would
        # only show it in a message box): the log says the later version was
        # found and the launch conditions failed; the text is the table's.
        refused = os.path.join(self.tmp, "refused.log")
        self.assertEqual(self.msiexec("/i", MSI, log=refused), ERROR_INSTALL_FAILURE & 0xFF)
        text = read_log(refused)
        self.assertIn(f"WIX_DOWNGRADE_DETECTED = {properties(later)['ProductCode']}", text)
        self.assertEqual(action_result(text, "LaunchConditions"), 0)
        self.assertEqual({v.get("DisplayVersion") for v in self.products().values()}, {"1.0.1"})

        self.assertEqual(self.msiexec("/x", later), 0)
        wait_for(lambda: not os.path.exists(self.install_dir), 30, "the install folder to go")
        self.assertFalse(os.path.exists(shortcut), "shortcut left behind")
        self.assertEqual(self.files(), before, "files left behind or removed")
        self.assertEqual(self.registry_traces(codes), [], "registry entries left behind")

    def check_icon(self, code):
        # Add/Remove Programs takes an MSI product's icon from its ProductIcon.
        packed = "".join(self.packed_guid(code))
        r = wine("reg", "query", rf"HKLM\Software\Classes\Installer\Products\{packed}", "/v",
                 "ProductIcon")
        m = re.search(r"ProductIcon\s+REG_SZ\s+(.*?)\s*$", r.stdout, re.M)
        self.assertIsNotNone(m, r.stdout)
        path = os.path.join(self.drive_c, *m.group(1).split("\\")[1:])
        self.assertTrue(read(path) == read(os.path.join(SOURCE, "resources", "images", "Morvane.ico")))

    @staticmethod
    def packed_guid(code):
        """The Installer keys' spelling of a GUID: each group's hex digits
        reversed, the last two groups pairwise."""
        g = code.strip("{}").split("-")
        yield from (g[0][::-1], g[1][::-1], g[2][::-1])
        for part in (g[3], g[4]):
            yield "".join(part[i:i + 2][::-1] for i in range(0, len(part), 2))

    def check_shortcut(self, log):
        # Wine's msiexec keeps ProgramMenuFolder the user's, where Windows takes
        # the all-users one for ALLUSERS=1: look where this one put it.
        text = read_log(log)
        m = re.search(r"Property\(S\): ProgramMenuFolder = (.*?)\r?\n", text)
        self.assertIsNotNone(m, "no ProgramMenuFolder in the install log")
        folder = os.path.join(self.drive_c, *m.group(1).rstrip("\\").split("\\")[1:])
        path = os.path.join(folder, "Morvane.lnk")
        link = read(path)
        target = self.install_win + r"\Morvane.exe"
        self.assertTrue(target.encode("cp1252") in link or target.encode("utf-16-le") in link,
                        "shortcut does not point at the installed exe")
        return path


if __name__ == "__main__":
    unittest.main()
