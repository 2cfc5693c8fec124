#!/usr/bin/env python3
"""Builds the MSI from Morvane.wxs with wixl, from the files package.py staged.

wixl gives every MSI a random package code and the build's clock as its
creation and save times (summary information, not the tables). Both are
rewritten here: the package code from a hash of everything that goes into
the MSI, the times from SOURCE_DATE_EPOCH (else the commit's time), so the
same inputs give the same bytes. The product code follows the version, so a
later version is a new product that replaces this one (major upgrade).

    msi.py --wxs Morvane.wxs --stage <dir> --icon Morvane.ico --version 1.0.0
           --source <repo> --out Morvane-1.0.0.msi
"""
import argparse
import hashlib
import os
import struct
import subprocess
import uuid

from package import source_date_epoch

# Fixed for ever: a new one would make every code below a different product.
NAMESPACE = uuid.UUID("B18370E5-FB15-4370-95EE-CFB191CBCCE8")
STAGED = ["Morvane.exe", "README.txt", "LICENSE.txt"]

SUMMARY = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64
FILETIME_1601 = 11644473600  # seconds from 1601-01-01 to the Unix epoch


def product_code(version):
    return uuid.uuid5(NAMESPACE, f"Morvane {version}")


def package_code(args):
    h = hashlib.sha256(args.version.encode())
    for path in [args.wxs, args.icon] + [os.path.join(args.stage, n) for n in STAGED]:
        with open(path, "rb") as f:
            data = f.read()
        h.update(struct.pack("<Q", len(data)) + data)
    return uuid.uuid5(NAMESPACE, h.hexdigest())


def braced(code):
    return "{" + str(code).upper() + "}"


def patch_summary(stream, package, epoch):
    """The summary stream with the package code and both times replaced, in
    place: same lengths, so the compound file around it keeps its layout."""
    data = bytearray(stream)
    (section,) = struct.unpack_from("<I", data, 44)  # after the header and one FMTID
    _, count = struct.unpack_from("<II", data, section)
    found = set()
    for i in range(count):
        pid, offset = struct.unpack_from("<II", data, section + 8 + 8 * i)
        at = section + offset
        (vt,) = struct.unpack_from("<I", data, at)
        if pid == PID_REVNUMBER and vt == VT_LPSTR:
            (size,) = struct.unpack_from("<I", data, at + 4)
            code = braced(package).encode("ascii") + b"\0"
            if size != len(code):
                raise ValueError(f"package code of {size} bytes, not {len(code)}")
            data[at + 8:at + 8 + size] = code
        elif pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and vt == VT_FILETIME:
            struct.pack_into("<Q", data, at + 4, (epoch + FILETIME_1601) * 10_000_000)
        else:
            continue
        found.add(pid)
    missing = {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM} - found
    if missing:
        raise ValueError(f"summary information lacks properties {sorted(missing)}")
    return bytes(data)


def chain(table, start):
    while start < 0xFFFFFFFA:  # up to ENDOFCHAIN and the other markers
        yield start
        start = table[start]


def stream_extents(f, name):
    """Where a stream of a compound file (an MSI is one) lies in the file:
    [(offset, length)], in stream order."""
    f.seek(0)
    header = f.read(512)
    if header[:8] != bytes.fromhex("D0CF11E0A1B11AE1"):
        raise ValueError("not a compound file")
    shift, mini_shift = struct.unpack_from("<HH", header, 0x1E)
    size = 1 << shift
    first_dir, cutoff, first_minifat = struct.unpack_from("<I4xII", header, 0x30)
    first_difat, = struct.unpack_from("<I", header, 0x44)

    def sector(n):
        f.seek((n + 1) * size)
        return f.read(size)

    def u32s(raw):
        return list(struct.unpack(f"<{len(raw) // 4}I", raw))

    fat_sectors = u32s(header[0x4C:512])
    difat = first_difat
    while difat < 0xFFFFFFFA:
        entries = u32s(sector(difat))
        fat_sectors += entries[:-1]
        difat = entries[-1]
    fat = []
    for n in fat_sectors:
        if n < 0xFFFFFFFA:
            fat += u32s(sector(n))
    directory = b"".join(sector(n) for n in chain(fat, first_dir))
    entries = [directory[i:i + 128] for i in range(0, len(directory), 128)]
    for entry in entries:
        length, = struct.unpack_from("<H", entry, 64)
        if entry[:max(length - 2, 0)].decode("utf-16-le") == name:
            start, stream_size = struct.unpack_from("<IQ", entry, 116)
            break
    else:
        raise ValueError(f"no stream {name!r}")
    if size == 512:
        stream_size &= 0xFFFFFFFF  # version 3 files keep only 32 bits
    if stream_size >= cutoff:
        extents = [((n + 1) * size, size) for n in chain(fat, start)]
    else:
        # Small streams live in the mini stream, itself a chain of sectors.
        root_start, = struct.unpack_from("<I", entries[0], 116)
        mini_stream = [(n + 1) * size for n in chain(fat, root_start)]
        minifat = u32s(b"".join(sector(n) for n in chain(fat, first_minifat)))
        mini = 1 << mini_shift
        extents = []
        for m in chain(minifat, start):
            base = mini_stream[m * mini // size] + m * mini % size
            extents.append((base, mini))
    out, left = [], stream_size
    for offset, length in extents:
        out.append((offset, min(length, left)))
        left -= out[-1][1]
    return out


def rewrite_summary(path, package, epoch):
    with open(path, "r+b") as f:
        extents = stream_extents(f, SUMMARY)
        stream = b""
        for offset, length in extents:
            f.seek(offset)
            stream += f.read(length)
        data = patch_summary(stream, package, epoch)
        for offset, length in extents:
            f.seek(offset)
            f.write(data[:length])
            data = data[length:]


def build(args):
    out = os.path.abspath(args.out)
    tmp = out + ".tmp"
    stage = os.path.abspath(args.stage)
    # wixl finds sources only by paths relative to where it runs.
    defines = {
        "Version": args.version,
        "ProductCode": braced(product_code(args.version)),
        "Stage": ".",
        "Icon": os.path.relpath(os.path.abspath(args.icon), stage),
    }
    cmd = ["wixl", "-a", "x86", "-o", tmp]
    for name, value in defines.items():
        cmd += ["-D", f"{name}={value}"]
    subprocess.run(cmd + [os.path.abspath(args.wxs)], cwd=stage, check=True)
    rewrite_summary(tmp, package_code(args), source_date_epoch(args.source))
    os.replace(tmp, out)
    print(f"{out}: {os.path.getsize(out)} bytes")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("wxs", "stage", "icon", "version", "source", "out"):
        p.add_argument("--" + name, required=True)
    build(p.parse_args())


if __name__ == "__main__":
    main()
