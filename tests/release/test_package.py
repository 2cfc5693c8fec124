"""The portable zip and the exe both packages carry: the zip's content list,
that its exe is the stripped Release build with the version resource and the
manifest, and that the text files read on Windows.

Environment: MORVANE_ZIP, MORVANE_RELEASE_EXE, MORVANE_SOURCE."""
import os
import re
import subprocess
import time
import unittest
import zipfile

from pe_resources import PE, RT_MANIFEST, RT_VERSION, version_info

SOURCE = os.environ["MORVANE_SOURCE"]
NO_GIT_EPOCH = 1767225600  # 2026-01-01: a tree without git has no commit time


def dos_time(epoch):
    """A zip entry's date_time for a UTC time: DOS times count seconds in twos."""
    t = time.gmtime(epoch)[:6]
    return t[:5] + (t[5] - t[5] % 2,)


def commit_epoch():
    """The time the packages carry: SOURCE_DATE_EPOCH when the build had it,
    else the time of the commit checked out."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    out = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                         capture_output=True, text=True)
    return int(out.stdout) if out.returncode == 0 and out.stdout.strip() else NO_GIT_EPOCH


def about_copyright():
    """The About box's copyright line, which the version resource repeats."""
    with open(os.path.join(SOURCE, "resources", "About.layout"), encoding="cp1252") as f:
        text = f.read()
    return re.search(r'\[Copyright\][^[]*?\ncaption = "([^"]*)"', text).group(1)


class ZipContents(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.zip = zipfile.ZipFile(os.environ["MORVANE_ZIP"])
        cls.addClassCleanup(cls.zip.close)

    def test_lists_the_exe_readme_and_licence_only(self):
        self.assertEqual(self.zip.namelist(), ["Morvane.exe", "README.txt", "LICENSE.txt"])
        self.assertIsNone(self.zip.testzip())

    def test_exe_is_the_release_build(self):
        with open(os.environ["MORVANE_RELEASE_EXE"], "rb") as f:
            self.assertEqual(self.zip.read("Morvane.exe"), f.read())

    def test_entries_carry_the_commit_time_and_no_unix_modes(self):
        for info in self.zip.infolist():
            with self.subTest(info.filename):
                self.assertEqual(info.date_time, dos_time(commit_epoch()))
                self.assertEqual(info.create_system, 0)
                self.assertEqual(info.external_attr >> 16, 0)
                self.assertEqual(info.extra, b"")

    def test_text_files_have_windows_line_ends(self):
        for name in ("README.txt", "LICENSE.txt"):
            with self.subTest(name):
                text = self.zip.read(name)
                self.assertGreater(text.count(b"\r\n"), 5)
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
        self.assertIn(b"MIT License", self.zip.read("LICENSE.txt"))
        self.assertIn(b"Morvane 1.0.0", self.zip.read("README.txt"))


class ReleaseExe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.environ["MORVANE_RELEASE_EXE"], "rb") as f:
            cls.data = f.read()
        cls.pe = PE(cls.data)

    def test_small_stripped_and_without_a_link_time(self):
        self.assertLess(len(self.data), 1 << 20)
        names = [s[0] for s in self.pe.sections]
        self.assertFalse([n for n in names if n.startswith(("/", ".debug"))], names)
        self.assertEqual(self.pe.timestamp, 0)

    def test_no_build_paths(self):
        for path in {SOURCE, os.path.dirname(os.environ["MORVANE_RELEASE_EXE"])}:
            self.assertNotIn(path.encode(), self.data)

    def test_version_resource(self):
        info = version_info(self.pe.resource(RT_VERSION, 1))
        self.assertEqual(info["fixed"], (1, 0, 0, 0))
        self.assertEqual(info["product"], (1, 0, 0, 0))
        strings = info["strings"]
        self.assertEqual(strings["ProductName"], "Morvane")
        self.assertEqual(strings["FileVersion"], "1.0.0")
        self.assertEqual(strings["ProductVersion"], "1.0.0")
        self.assertEqual(strings["OriginalFilename"], "Morvane.exe")
        self.assertTrue(strings["FileDescription"])
        self.assertEqual(strings["LegalCopyright"], about_copyright())
        self.assertIn("\u00a9", strings["LegalCopyright"])

    def test_manifest(self):
        manifest = self.pe.resource(RT_MANIFEST, 1)
        self.assertIsNotNone(manifest, "no RT_MANIFEST 1")
        text = manifest.decode("utf-8")
        self.assertRegex(text, r'name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"')
        self.assertRegex(text, r"<dpiAware[^>]*>true</dpiAware>")
        self.assertIn('level="asInvoker"', text)
        self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", text)  # Windows 10 and 11


if __name__ == "__main__":
    unittest.main()
