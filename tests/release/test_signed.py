"""Signing. A throw-away self-signed code-signing certificate made here with
openssl; a Release tree of its own whose package target is given it (a .p12
and a password file); then: the exe in every package, the NSIS installer and
the MSI verify against that certificate and not against another (and so
does the uninstaller the NSIS installer writes); the exe is
the Release build plus a signature; the password shows in no output and no
file of the tree; the signed installers install under Wine and the signed
exe does a lookup. Also sign.py alone: a PEM pair, and settings that must
stop the build rather than give unsigned packages. Runs inside
tests/fixtures/sandbox.sh.

Environment: MORVANE_SOURCE, MORVANE_GENERATOR, MORVANE_RELEASE_EXE, MORVANE_PROBE."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

from test_install import install_folder, wait_for, wine

SOURCE = os.environ["MORVANE_SOURCE"]
sys.path[:0] = [os.path.join(SOURCE, "tests", "e2e"), os.path.join(SOURCE, "tests", "fixtures")]
PASSWORD = "Pw-for-this-test-only-7Q2"
SIGN_PY = os.path.join(SOURCE, "packaging", "sign.py")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_certificate(folder, name, password_file=None):
    """A self-signed code-signing certificate and its key (encrypted with the
    password in password_file, if given), as PEM files."""
    cert, key = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key")
    cmd = ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-sha256", "-days", "3",
           "-keyout", key, "-out", cert, "-subj", f"/CN=Morvane test {name}",
           "-addext", "keyUsage=critical,digitalSignature",
           "-addext", "extendedKeyUsage=codeSigning",
           "-addext", "basicConstraints=critical,CA:FALSE"]
    cmd += ["-passout", "file:" + password_file] if password_file else ["-noenc"]
    subprocess.run(cmd, check=True, capture_output=True)
    return cert, key


def verify(path, ca):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", path],
                          capture_output=True, text=True)


def sign_env(**settings):
    env = {k: v for k, v in os.environ.items() if not k.startswith("MORVANE_SIGN_")}
    env.update({"MORVANE_SIGN_" + k: v for k, v in settings.items()})
    return env


def setUpModule():
    global TMP, CERT, OTHER, PASSFILE, P12, BUILD, LOG, SETUP, MSI
    TMP = tempfile.mkdtemp(prefix="morvane-signed-")
    unittest.addModuleCleanup(shutil.rmtree, TMP, True)
    PASSFILE = os.path.join(TMP, "password")
    with open(PASSFILE, "w") as f:
        f.write(PASSWORD + "\n")
    CERT, key = make_certificate(TMP, "signer")
    OTHER, _ = make_certificate(TMP, "other")
    P12 = os.path.join(TMP, "signer.p12")
    subprocess.run(["openssl", "pkcs12", "-export", "-in", CERT, "-inkey", key, "-out", P12,
                    "-passout", "file:" + PASSFILE], check=True, capture_output=True)

    BUILD, LOG = os.path.join(TMP, "build"), os.path.join(TMP, "build.log")
    SETUP, MSI = product("Morvane-1.0.0-setup.exe"), product("Morvane-1.0.0.msi")
    env = sign_env(PKCS12=P12, PASSWORD_FILE=PASSFILE)
    with open(LOG, "w") as out:
        for step in (["cmake", "-S", SOURCE, "-B", BUILD, "-G", os.environ["MORVANE_GENERATOR"],
                      "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(SOURCE, "cmake", "mingw-i686.cmake"),
                      "-DCMAKE_BUILD_TYPE=Release"],
                     ["cmake", "--build", BUILD, "--target", "package"]):
            r = subprocess.run(step, stdout=out, stderr=subprocess.STDOUT, env=env)
            if r.returncode:
                print(read(LOG)[-4000:].decode(errors="replace"))
                raise AssertionError(f"{step} failed")


def product(name):
    return os.path.join(BUILD, name)


class SignedPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = os.path.join(TMP, "unpacked")
        os.makedirs(cls.files, exist_ok=True)
        with zipfile.ZipFile(product("Morvane-1.0.0-win32.zip")) as z:
            cls.zip_exe = os.path.join(cls.files, "zip-Morvane.exe")
            with open(cls.zip_exe, "wb") as f:
                f.write(z.read("Morvane.exe"))
        msi_dir = os.path.join(cls.files, "msi")
        os.makedirs(msi_dir, exist_ok=True)
        subprocess.run(["msiextract", "-C", msi_dir, MSI], cwd=msi_dir, check=True,
                       stdout=subprocess.DEVNULL)
        cls.msi_exe = os.path.join(msi_dir, "Program Files", "Morvane", "Morvane.exe")

    def test_each_signed_file_verifies_against_the_certificate_only(self):
        for path in (self.zip_exe, product("package/Morvane.exe"), SETUP, MSI, self.msi_exe):
            with self.subTest(os.path.basename(path)):
                r = verify(path, CERT)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn("SHA256", r.stdout)
                self.assertNotEqual(verify(path, OTHER).returncode, 0)

    def test_packages_carry_the_release_exe_plus_signature(self):
        self.assertTrue(read(self.msi_exe) == read(self.zip_exe))
        stripped = os.path.join(self.files, "unsigned.exe")
        subprocess.run(["osslsigncode", "remove-signature", "-in", self.zip_exe, "-out", stripped],
                       check=True, capture_output=True)
        self.assertTrue(read(stripped) == read(os.environ["MORVANE_RELEASE_EXE"]),
                        "the signed exe is not the Release build")
        # The build's own exe stays unsigned: only the packed copy is signed.
        self.assertTrue(read(product("Morvane.exe")) == read(os.environ["MORVANE_RELEASE_EXE"]))

    def test_password_shows_nowhere(self):
        secret = PASSWORD.encode()
        self.assertNotIn(secret, read(LOG))
        for folder, _, names in os.walk(BUILD):
            for name in names:
                path = os.path.join(folder, name)
                with self.subTest(os.path.relpath(path, BUILD)):
                    self.assertNotIn(secret, read(path))


class SignSettings(unittest.TestCase):
    def sign(self, **settings):
        exe = os.path.join(TMP, "settings.exe")
        shutil.copyfile(os.environ["MORVANE_RELEASE_EXE"], exe)
        r = subprocess.run([sys.executable, SIGN_PY, exe], env=sign_env(**settings),
                           capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        return r, exe

    def test_pem_pairs_sign(self):
        enc_cert, enc_key = make_certificate(TMP, "encrypted", password_file=PASSFILE)
        plain_key = os.path.join(TMP, "signer.key")
        for name, settings, ca in [
                ("plain key", dict(CERT=CERT, KEY=plain_key), CERT),
                ("encrypted key", dict(CERT=enc_cert, KEY=enc_key, PASSWORD_FILE=PASSFILE), enc_cert)]:
            with self.subTest(name):
                r, exe = self.sign(**settings)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(verify(exe, ca).returncode, 0)

    def test_incomplete_or_wrong_settings_stop_and_leave_the_file_unsigned(self):
        wrong = os.path.join(TMP, "wrong-password")
        with open(wrong, "w") as f:
            f.write("not-the-password\n")
        cases = [
            ("certificate without key", dict(CERT=CERT)),
            ("key without certificate", dict(KEY=os.path.join(TMP, "signer.key"))),
            ("p12 and a PEM pair", dict(PKCS12=P12, CERT=CERT, KEY=os.path.join(TMP, "signer.key"))),
            ("p12 without password", dict(PKCS12=P12)),
            ("password without certificate", dict(PASSWORD_FILE=PASSFILE)),
            ("wrong password", dict(PKCS12=P12, PASSWORD_FILE=wrong)),
            ("missing p12", dict(PKCS12=os.path.join(TMP, "absent.p12"), PASSWORD_FILE=PASSFILE)),
            # Loopback, nothing listening: a time stamp asked for and not had is a failure.
            ("time-stamp server unreachable",
             dict(PKCS12=P12, PASSWORD_FILE=PASSFILE, TIMESTAMP_URL="http://127.0.0.1:9/")),
        ]
        for name, settings in cases:
            with self.subTest(name):
                r, exe = self.sign(**settings)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn("sign.py:", r.stderr)
                self.assertTrue(read(exe) == read(os.environ["MORVANE_RELEASE_EXE"]))
                self.assertNotIn(PASSWORD, r.stdout + r.stderr)
                self.assertNotIn("not-the-password", r.stdout + r.stderr)


@unittest.skipUnless(os.environ.get("MORVANE_SANDBOX") == "1", "needs tests/fixtures/sandbox.sh")
class SignedUnderWine(unittest.TestCase):
    def test_signed_installers_install_and_the_exe_looks_up(self):
        install_win, install_dir = install_folder()
        signed = read(product("package/Morvane.exe"))

        # The NSIS installer checks its own data: a signature must not break that.
        self.assertEqual(wine(SETUP, "/S").returncode, 0)
        self.assertTrue(read(os.path.join(install_dir, "Morvane.exe")) == signed)
        uninstaller = os.path.join(install_dir, "Uninstall.exe")
        r = verify(uninstaller, CERT)
        self.assertEqual(r.returncode, 0, "uninstaller not signed: " + r.stdout + r.stderr)
        self.assertEqual(wine(uninstaller, "/S").returncode, 0)
        wait_for(lambda: not os.path.exists(install_dir), 60, "the NSIS install to go")

        self.assertEqual(wine("msiexec", "/i", MSI, "/qn", timeout=180).returncode, 0)
        self.addCleanup(wine, "msiexec", "/x", MSI, "/qn", timeout=180)
        self.assertTrue(read(os.path.join(install_dir, "Morvane.exe")) == signed)
        self.look_up(install_win + r"\Morvane.exe")

    def look_up(self, exe):
        from harness import END, Morvane, Probe
        from whoisd import Server
        probe = Probe()
        self.addCleanup(probe.close)
        app = Morvane(probe, exe=exe)
        self.addCleanup(app.kill)
        reply = ["Domain Name: SIGNED.EXAMPLE"]
        with Server(lines=reply) as whoisd:
            lines = app.lookup("signed", function=0, server=0)
            self.assertEqual(whoisd.received(1), [b"signed\r\n"])
        self.assertIn(reply[0], lines)
        self.assertEqual(lines[-1], END)


if __name__ == "__main__":
    unittest.main()
