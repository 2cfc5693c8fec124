"""Reads what a PE file says about itself: header time stamp, section names,
the version resource's strings and fixed version, and the RT_MANIFEST text.
Enough of the format for our own exe; no third-party module needed."""
import struct

RT_VERSION, RT_MANIFEST = 16, 24


class PE:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        nsections, self.timestamp = struct.unpack_from("<HI", data, pe + 6)
        optsize = struct.unpack_from("<H", data, pe + 20)[0]
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        dirs = opt + (96 if magic == 0x10B else 112)
        self.checksum = struct.unpack_from("<I", data, opt + 64)[0]
        rsrc_rva = struct.unpack_from("<I", data, dirs + 2 * 8)[0]
        self.sections = []
        for i in range(nsections):
            off = opt + optsize + 40 * i
            name = data[off:off + 8].rstrip(b"\0").decode("latin-1")
            vsize, rva, rawsize, rawptr = struct.unpack_from("<IIII", data, off + 8)
            self.sections.append((name, rva, max(vsize, rawsize), rawptr))
        self._rsrc = self._offset(rsrc_rva) if rsrc_rva else None

    def _offset(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} outside every section")

    def _entries(self, table):
        named, ids = struct.unpack_from("<HH", self.data, table + 12)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", self.data, table + 16 + 8 * i)
            yield key, target

    def resource(self, rtype, rid):
        """The bytes of resource type/id in its first language, or None."""
        if self._rsrc is None:
            return None
        node = self._rsrc
        for want in (rtype, rid, None):
            for key, target in self._entries(node):
                if want is None or key == want:
                    break
            else:
                return None
            if target & 0x80000000:
                node = self._rsrc + (target & 0x7FFFFFFF)
            else:
                rva, size = struct.unpack_from("<II", self.data, self._rsrc + target)
                off = self._offset(rva)
                return self.data[off:off + size]
        return None


def _align(n):
    return (n + 3) & ~3


def _version_node(data, pos):
    """One VS_VERSIONINFO-style node: (key, value bytes, wType, children, end)."""
    length, vlen, vtype = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    k = pos + 6
    kend = k
    while data[kend:kend + 2] != b"\0\0":
        kend += 2
    key = data[k:kend].decode("utf-16-le")
    v = _align(kend + 2)
    vbytes = vlen * 2 if vtype == 1 else vlen
    value = data[v:v + vbytes]
    children, c = [], _align(v + vbytes)
    while c < end:
        child = _version_node(data, c)
        children.append(child)
        c = _align(child[4])
    return key, value, vtype, children, end


def version_info(data):
    """{'fixed': (a, b, c, d) file version, 'product': (...), 'strings': {..}}"""
    key, value, _, children, _ = _version_node(data, 0)
    assert key == "VS_VERSION_INFO", key
    sig, _, fms, fls, pms, pls = struct.unpack_from("<IIIIII", value, 0)
    assert sig == 0xFEEF04BD, hex(sig)
    info = {"fixed": (fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF),
            "product": (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF),
            "strings": {}}
    for ckey, _, _, tables, _ in children:
        if ckey != "StringFileInfo":
            continue
        for _, _, _, strings, _ in tables:
            for skey, svalue, _, _, _ in strings:
                info["strings"][skey] = svalue.decode("utf-16-le").rstrip("\0")
    return info
