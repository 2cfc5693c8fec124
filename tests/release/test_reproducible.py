"""Two builds of the same source, from two copies in different places into
build directories of different names, give the same exe, zip, installer and
MSI bytes, and the same exe as the packages of this tree. A path, a time or any
other build-machine detail that leaks into them shows up as a difference.

Environment: MORVANE_SOURCE, MORVANE_TOOLCHAIN, MORVANE_GENERATOR,
MORVANE_RELEASE_EXE (optional: the packaged exe to compare with)."""
import concurrent.futures
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["MORVANE_SOURCE"]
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
    env["SOURCE_DATE_EPOCH"] = "1767225600"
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
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                futures = [pool.submit(build, *job) for job in jobs]
                try:
                    first, second = [f.result() for f in futures]
                except subprocess.CalledProcessError:
                    for _, _, log in jobs:
                        print(read(log)[-4000:].decode(errors="replace"))
                    raise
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
