#!/usr/bin/env python3
"""Points a linked exe's load-configuration directory at its _load_config_used.

GNU ld before 2.41 leaves that data directory empty even when the program
defines the structure, and Windows then ignores it. The structure's address
comes from the link map (the shipped exe has no symbol table); its size is its
own first field.

    fill_load_config.py EXE MAP
"""
import re
import struct
import sys

LOAD_CONFIG = 10  # the data directory's index


def symbol_address(map_path, name="_load_config_used"):
    # The map names it as C does, or with the x86 leading underscore.
    pattern = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+_?" + re.escape(name) + r"\s*$")
    with open(map_path, encoding="latin-1") as f:
        found = [int(m.group(1), 16) for m in map(pattern.match, f) if m]
    if len(found) != 1:
        sys.exit(f"fill_load_config: {name} found {len(found)} times in {map_path}")
    return found[0]


def pe_checksum(data, checksum_at):
    total = 0
    for (word,) in struct.iter_unpack("<H", data + b"\0" * (len(data) & 1)):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    # The checksum field itself counts as zero.
    for (word,) in struct.iter_unpack("<H", data[checksum_at:checksum_at + 4]):
        total -= word
        if total < 0:
            total += 0xFFFF
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(exe, map_path):
    with open(exe, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"fill_load_config: {exe} is not a PE file")
    nsections = struct.unpack_from("<H", data, pe + 6)[0]
    optsize = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    if struct.unpack_from("<H", data, opt)[0] != 0x10B:
        sys.exit("fill_load_config: only 32-bit images")
    image_base = struct.unpack_from("<I", data, opt + 28)[0]
    rva = symbol_address(map_path) - image_base
    for i in range(nsections):
        off = opt + optsize + 40 * i
        vsize, start, rawsize, raw = struct.unpack_from("<IIII", data, off + 8)
        if start <= rva < start + min(vsize, rawsize):
            size = struct.unpack_from("<I", data, raw + rva - start)[0]
            break
    else:
        sys.exit(f"fill_load_config: RVA {rva:#x} outside every section")
    if rva & 3 or not 64 <= size <= 0x1000:
        sys.exit(f"fill_load_config: implausible structure at {rva:#x} (size {size})")
    struct.pack_into("<II", data, opt + 96 + 8 * LOAD_CONFIG, rva, size)
    checksum_at = opt + 64
    if struct.unpack_from("<I", data, checksum_at)[0]:
        struct.pack_into("<I", data, checksum_at, pe_checksum(bytes(data), checksum_at))
    with open(exe, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
