#!/usr/bin/env python3
"""Stages the files all packages carry and writes the portable zip.

The same inputs give the same zip bytes: entries in a fixed order, every time
stamp from SOURCE_DATE_EPOCH (else the commit's time), fixed permissions, and
the staged files touched to that time so the installers see it too. When the
environment names a certificate (sign.py), the staged exe is signed first, so
every package carries the signed one.

    package.py --exe Morvane.exe --source <repo> --stage <dir> --zip <out.zip>
"""
import argparse
import os
import shutil
import subprocess
import time
import zipfile

import sign

FALLBACK_EPOCH = 1767225600  # 2026-01-01, for a tree without git


def source_date_epoch(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"],
                             capture_output=True, text=True, check=True).stdout
        return int(out.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        return FALLBACK_EPOCH


def windows_text(path):
    """Notepad before Windows 10 shows LF-only text as one line."""
    with open(path, "rb") as f:
        text = f.read().replace(b"\r\n", b"\n")
    return text.replace(b"\n", b"\r\n")


def stage(args):
    shutil.rmtree(args.stage, ignore_errors=True)
    os.makedirs(args.stage)
    files = [("Morvane.exe", open(args.exe, "rb").read()),
             ("README.txt", windows_text(os.path.join(args.source, "packaging", "README.txt"))),
             ("LICENSE.txt", windows_text(os.path.join(args.source, "LICENSE")))]
    for name, data in files:
        with open(os.path.join(args.stage, name), "wb") as f:
            f.write(data)
    exe = os.path.join(args.stage, "Morvane.exe")
    if sign.sign_files([exe]):
        with open(exe, "rb") as f:
            files[0] = ("Morvane.exe", f.read())
    return files


def write_zip(path, files, epoch):
    # Zip times are local DOS times without a zone: write the UTC time, as
    # reproducible-builds tools do, so the bytes do not depend on TZ.
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # DOS time starts in 1980
    tmp = path + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS: no Unix mode bits in the entry
            info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
            z.writestr(info, data, compresslevel=9)
    os.replace(tmp, path)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--exe", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--stage", required=True)
    p.add_argument("--zip", required=True)
    args = p.parse_args()
    epoch = source_date_epoch(args.source)
    try:
        files = stage(args)
    except sign.SignError as e:
        raise SystemExit(f"package.py: {e}")
    for name, _ in files:
        os.utime(os.path.join(args.stage, name), (epoch, epoch))
    write_zip(args.zip, files, epoch)
    print(f"{args.zip}: {os.path.getsize(args.zip)} bytes; "
          f"Morvane.exe {len(files[0][1])} bytes")


if __name__ == "__main__":
    main()
