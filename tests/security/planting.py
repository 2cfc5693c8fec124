"""Planted DLLs: one marker DLL (marker.c) copied under the names a program, or
the system DLLs it uses, may load by a bare name, into a Downloads folder of
the throw-away prefix, with Wine told to prefer such native DLLs over its own
(WINEDLLOVERRIDES name=n,b: the order Windows searches for any DLL that is not
a KnownDLL). A program that loads one runs its code; the marker then writes
planted-dll-ran.txt beside itself."""
import os
import shutil

# Morvane's own on-demand libraries, and what they and the dialogs, the
# spooler, name resolution and a screen reader's or UI Automation client's
# first question load by name once Morvane runs (WINEDEBUG=+loaddll).
BESIDE_EXE = [
    "wsock32.dll", "ws2_32.dll", "comdlg32.dll", "comctl32.dll", "winspool.drv", "dwmapi.dll",
    "compstui.dll", "spoolss.dll", "localspl.dll", "dnsapi.dll", "iphlpapi.dll", "nsi.dll",
    "oleacc.dll", "uiautomationcore.dll", "oleaut32.dll",
]
# Wine 8.0's own loader takes these from the exe's folder whatever the program
# does: its user32 imports version.dll and loads imm32.dll before any code of
# the exe runs, and the delay imports of its system DLLs (uxtheme.dll and
# msimg32.dll of comctl32 and shell32, ole32.dll and the like) search the
# process's first DLL path, not the one SetDefaultDllDirectories sets. On
# Windows none of them is searched there (KnownDLLs, DependentLoadFlags, the
# default directories). Planted in the current folder, with all the others.
CURRENT_FOLDER_ONLY = [
    "version.dll", "imm32.dll", "uxtheme.dll", "msimg32.dll", "shell32.dll", "shlwapi.dll",
    "shcore.dll", "ole32.dll", "combase.dll", "rpcrt4.dll",
]
NAMES = BESIDE_EXE + CURRENT_FOLDER_ONLY
MARKER_LOG = "planted-dll-ran.txt"


def overrides(base="mscoree,mshtml="):
    """WINEDLLOVERRIDES preferring a native file for every planted name."""
    names = ",".join(n[:-4] if n.endswith(".dll") else n for n in NAMES)
    return f"{base};{names}=n,b"


def plant(marker, folder, names):
    if not os.path.realpath(folder).startswith(os.path.realpath(os.environ["WINEPREFIX"]) + os.sep):
        raise AssertionError(f"{folder} is outside the throw-away prefix")
    os.makedirs(folder, exist_ok=True)
    for name in names:
        shutil.copyfile(marker, os.path.join(folder, name))


def markers(*folders):
    """What the markers in these folders wrote: the paths of the planted DLLs loaded."""
    ran = []
    for folder in folders:
        log = os.path.join(folder, MARKER_LOG)
        if os.path.exists(log):
            with open(log, encoding="latin-1") as f:
                ran += [line.strip() for line in f if line.strip()]
    return ran


def downloads():
    """A real Downloads folder of the prefix's user (Unix path). Wine makes the
    user's Downloads a link to the host's home folder: the link goes (in the
    sandbox's overlay only) and a folder of the prefix takes its place."""
    prefix = os.path.realpath(os.environ["WINEPREFIX"])
    users = os.path.join(prefix, "drive_c", "users")
    user = next(u for u in sorted(os.listdir(users)) if u != "Public")
    folder = os.path.join(users, user, "Downloads")
    if os.path.islink(folder):
        os.unlink(folder)
    os.makedirs(folder, exist_ok=True)
    if not os.path.realpath(folder).startswith(prefix + os.sep):
        raise AssertionError(f"{folder} is outside the throw-away prefix")
    return folder
