"""Two builds of the same source, from two copies in different places into
build directories of different names, give the same exe, zip, installer and
MSI bytes, and the same exe as the packages of this tree. A path, a time or any
other build-machine detail that leaks into them shows up as a difference: the
second build starts 2 s after the first has ended, so even a zip's time (in
steps of 2 s) would differ if the clock leaked. The zip carries SOURCE_DATE_EPOCH.

Environment: MORVANE_SOURCE, MORVANE_TOOLCHAIN, MORVANE_GENERATOR,
MORVANE_RELEASE_EXE (optional: the packaged exe to compare with)."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from test_package import dos_time

SOURCE = os.environ["MORVANE_SOURCE"]
SOURCE_DATE_EPOCH = 1767225600
PRODUCTS = ["Morvane.exe", "Morvane-1.0.0-win32.zip", "Morvane-1.0.0-setup.exe",
            "Morvane-1.0.0.msi"]


def copy_source(source, dest):
    """The working tree as it is (committed or not), without builds or git."""
    def ignore(folder, names):
        top = os.path.abspath(folder) == os.path.abspath(source)
        return [n for n in names
                if n in (".git", "__pycache__") or (top and n.startswith("build"))]
    shutil.copytree(source, dest, ignore=ignore, symlinks=True)


def build(source, build_dir, log):
    # Unsigned: a signature carries its signing time.
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORVANE_SIGN_")}
    env["SOURCE_DATE_EPOCH"] = str(SOURCE_DATE_EPOCH)
    steps = [
        ["cmake", "-S", source, "-B", build_dir, "-G", os.environ["MORVANE_GENERATOR"],
         "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(source, "cmake", "mingw-i686.cmake"),
         "-DCMAKE_BUILD_TYPE=Release"],
        ["cmake", "--build", build_dir, "--target", "package"],
    ]
    with open(log, "w") as out:
        for step in steps:
            subprocess.run(step, stdout=out, stderr=subprocess.STDOUT, env=env, check=True)
    return {name: read(os.path.join(build_dir, name)) for name in PRODUCTS}


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        with tempfile.TemporaryDirectory(prefix="morvane-repro-") as tmp:
            trees = [(os.path.join(tmp, "a"), "b"),
                     (os.path.join(tmp, "second-checkout"), "build-with-a-longer-name")]
            # The second copy is taken from the first: an edit made meanwhile
            # in the working tree must not tell the two apart.
            copy_source(SOURCE, trees[0][0])
            copy_source(trees[0][0], trees[1][0])
            jobs = [(s, os.path.join(s, b), os.path.join(tmp, f"build{i}.log"))
                    for i, (s, b) in enumerate(trees)]
            built = []
            try:
                for job in jobs:
                    if built:
                        time.sleep(2)
                    built.append(build(*job))
            except subprocess.CalledProcessError:
                for _, _, log in jobs:
                    if os.path.exists(log):
                        print(read(log)[-4000:].decode(errors="replace"))
                raise
            first, second = built
            for i, (source, build_dir) in enumerate(trees):
                with zipfile.ZipFile(os.path.join(source, build_dir, PRODUCTS[1])) as z:
                    self.assertEqual({e.date_time for e in z.infolist()},
                                     {dos_time(SOURCE_DATE_EPOCH)}, f"build {i + 1}'s zip")
            for name in PRODUCTS:
                with self.subTest(name):
                    self.assertEqual(len(first[name]), len(second[name]))
                    self.assertTrue(first[name] == second[name], f"{name} differs")
            packaged = os.environ.get("MORVANE_RELEASE_EXE")
            if packaged:
                self.assertTrue(read(packaged) == first["Morvane.exe"],
                                "the packaged exe differs from a fresh build")


if __name__ == "__main__":
    unittest.main()
