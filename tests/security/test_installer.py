"""The installer as people run it: Morvane-1.0.0-setup.exe downloaded into
Downloads, beside planted DLLs (planting.py), started from there. A silent
install and a silent uninstall both work and load no planted DLL.

NSIS 3 limits its own DLL search to the system folder at start
(SetDefaultDllDirectories, where there is one) and loads the DLLs that
Windows would otherwise look for beside it (uxtheme, userenv, setupapi,
apphelp, propsys, dwmapi, cryptbase, oleacc, clbcatq, ...) from the system
folder by their full paths before anything else can.

Runs in tests/fixtures/sandbox.sh. Environment: MORVANE_SETUP, MORVANE_MARKER."""
import os
import re
import shutil
import subprocess
import unittest

from planting import BESIDE_EXE, NAMES, downloads, markers, overrides, plant
from test_install import install_folder, uninstall_entry, wait_for

# What the NSIS stub loads, or names for Windows to look up on its behalf.
INSTALLER_NAMES = ["userenv.dll", "setupapi.dll", "apphelp.dll", "propsys.dll", "cryptbase.dll",
                   "oleacc.dll", "clbcatq.dll", "shfolder.dll", "ntmarta.dll", "profapi.dll"]


def wine(*args, cwd, timeout=120):
    # Output through files: the Wine services the first call starts keep pipes open.
    env = dict(os.environ, WINEDLLOVERRIDES=overrides("mscoree,mshtml=;winemenubuilder.exe=d")
               + "," + ",".join(n[:-4] for n in INSTALLER_NAMES) + "=n,b")
    with open(os.devnull, "wb") as null:
        return subprocess.run(["wine", *args], stdout=null, stderr=null, cwd=cwd, env=env,
                              timeout=timeout).returncode


@unittest.skipUnless(os.environ.get("MORVANE_SANDBOX") == "1", "needs tests/fixtures/sandbox.sh")
class PlantedInstaller(unittest.TestCase):
    def test_silent_install_and_uninstall_load_no_planted_dll(self):
        folder = downloads()
        plant(os.environ["MORVANE_MARKER"], folder, BESIDE_EXE + INSTALLER_NAMES)
        setup = os.path.join(folder, os.path.basename(os.environ["MORVANE_SETUP"]))
        shutil.copyfile(os.environ["MORVANE_SETUP"], setup)

        install_dir = install_folder()[1]
        self.assertEqual(wine(setup, "/S", cwd=folder), 0)
        self.assertTrue(os.path.exists(os.path.join(install_dir, "Morvane.exe")))
        quiet = uninstall_entry()["QuietUninstallString"][1]
        m = re.fullmatch(r'"([^"]+)"\s*(.*)', quiet)
        self.assertEqual(wine(m.group(1), *m.group(2).split(), cwd=folder), 0)
        wait_for(lambda: not os.path.exists(install_dir), 60, "the install folder to go")
        wait_for(lambda: uninstall_entry() is None, 30, "the uninstall entry to go")
        self.assertEqual(markers(folder), [])


if __name__ == "__main__":
    unittest.main()
