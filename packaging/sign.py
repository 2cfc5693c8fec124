#!/usr/bin/env python3
"""Authenticode-signs files in place with osslsigncode (SHA-256), when the
environment names a certificate; otherwise leaves them as they are.

    MORVANE_SIGN_PKCS12         a .p12/.pfx holding the certificate and key
    MORVANE_SIGN_CERT           or a PEM certificate (chain) ...
    MORVANE_SIGN_KEY            ... and its PEM private key
    MORVANE_SIGN_PASSWORD_FILE  the password of the .p12 or of the key, if any
    MORVANE_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (off by default:
                                the build needs no network)

The password only ever travels as a file name (osslsigncode -readpass), so
it shows in no command line, log or CMake cache.

    sign.py FILE...
    sign.py --configured    exits 0 when a certificate is given, else 1
"""
import os
import shutil
import subprocess
import sys

DESCRIPTION = "Morvane"


class SignError(Exception):
    pass


def options(env=os.environ):
    """osslsigncode's key options from the environment, or None when the build
    is not to sign. A half-given certificate is an error rather than an
    unsigned package that looks like a signed one."""
    def get(name):
        return env.get(name) or None
    p12, cert, key = get("MORVANE_SIGN_PKCS12"), get("MORVANE_SIGN_CERT"), get("MORVANE_SIGN_KEY")
    password, url = get("MORVANE_SIGN_PASSWORD_FILE"), get("MORVANE_SIGN_TIMESTAMP_URL")
    if not (p12 or cert or key):
        if password or url:
            raise SignError("MORVANE_SIGN_PASSWORD_FILE or MORVANE_SIGN_TIMESTAMP_URL is set "
                            "but no certificate: set MORVANE_SIGN_PKCS12, or MORVANE_SIGN_CERT "
                            "and MORVANE_SIGN_KEY")
        return None
    if p12 and (cert or key):
        raise SignError("set MORVANE_SIGN_PKCS12 or MORVANE_SIGN_CERT and MORVANE_SIGN_KEY, not both")
    if not p12 and not (cert and key):
        raise SignError("MORVANE_SIGN_CERT and MORVANE_SIGN_KEY go together")
    opts = ["-pkcs12", p12] if p12 else ["-certs", cert, "-key", key]
    for path in (p12, cert, key, password):
        if path and not os.path.isfile(path):
            raise SignError(f"no such file: {path}")
    if password:
        opts += ["-readpass", password]
    elif p12:
        # Without a password osslsigncode would ask on the terminal.
        raise SignError("MORVANE_SIGN_PKCS12 needs MORVANE_SIGN_PASSWORD_FILE")
    if url:
        opts += ["-ts", url]
    return opts


def sign(path, opts):
    tool = shutil.which("osslsigncode")
    if not tool:
        raise SignError("osslsigncode not found (Debian package osslsigncode)")
    tmp = path + ".signed"
    if os.path.exists(tmp):
        os.remove(tmp)
    r = subprocess.run([tool, "sign", *opts, "-h", "sha256", "-n", DESCRIPTION,
                        "-in", path, "-out", tmp],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if r.returncode != 0 or not os.path.isfile(tmp):
        if os.path.exists(tmp):
            os.remove(tmp)
        raise SignError(f"signing {path} failed:\n{r.stdout}{r.stderr}".rstrip())
    # Keep the file's time: the packages take their dates from it.
    st = os.stat(path)
    os.utime(tmp, ns=(st.st_atime_ns, st.st_mtime_ns))
    os.replace(tmp, path)


def sign_files(paths, env=os.environ):
    """Signs each file when a certificate is configured; True if it signed."""
    opts = options(env)
    if opts is None:
        return False
    for path in paths:
        sign(path, opts)
        print(f"signed {path}")
    return True


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    try:
        if sys.argv[1:] == ["--configured"]:
            sys.exit(0 if options() else 1)
        if not sign_files(sys.argv[1:]):
            print("not signed: no certificate (MORVANE_SIGN_PKCS12 or MORVANE_SIGN_CERT)")
    except SignError as e:
        sys.exit(f"sign.py: {e}")


if __name__ == "__main__":
    main()
