"""What Morvane.exe (the test build and the shipped Release build) says in its
PE header about DLL loading: it imports only KnownDLLs, which Windows always
takes from the system folder, delay-loads nothing, and its load configuration
asks for the system folder alone for what those imports pull in
(DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32).

Environment: MORVANE_EXE, MORVANE_RELEASE_EXE."""
import os
import struct
import unittest

from pe_resources import PE

# KnownDLLs of every Windows from XP on that the exe could need; anything else
# is searched for, first in the program's folder.
KNOWN_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
              "shell32.dll", "comdlg32.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll"}
IMPORT, LOAD_CONFIG, DELAY_IMPORT = 1, 10, 13
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
LOAD_CONFIG_SIZE = 64  # through SecurityCookie, before the SEH handler table


class Header(PE):
    def __init__(self, data):
        super().__init__(data)
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        opt = pe + 24
        if struct.unpack_from("<H", data, opt)[0] != 0x10B:
            raise ValueError("not a 32-bit image")
        count = struct.unpack_from("<I", data, opt + 92)[0]
        self.directories = [struct.unpack_from("<II", data, opt + 96 + 8 * i) for i in range(count)]

    def string(self, rva):
        off = self._offset(rva)
        return self.data[off:self.data.index(b"\0", off)].decode("latin-1")

    def imports(self):
        rva, _ = self.directories[IMPORT]
        names, off = [], self._offset(rva)
        while True:
            lookup, _, _, name, thunk = struct.unpack_from("<5I", self.data, off)
            if not (lookup or name or thunk):
                return names
            names.append(self.string(name))
            off += 20

    def load_config(self):
        """(directory size, the structure's Size, DependentLoadFlags), or None."""
        rva, size = self.directories[LOAD_CONFIG]
        if not rva:
            return None
        off = self._offset(rva)
        return size, struct.unpack_from("<I", self.data, off)[0], \
            struct.unpack_from("<H", self.data, off + 54)[0]


class ExeHeader(unittest.TestCase):
    def test_imports_and_load_configuration(self):
        for variable in ("MORVANE_EXE", "MORVANE_RELEASE_EXE"):
            with self.subTest(exe=variable):
                with open(os.environ[variable], "rb") as f:
                    pe = Header(f.read())
                imports = [n.lower() for n in pe.imports()]
                self.assertIn("kernel32.dll", imports, "no import table read")
                self.assertEqual([n for n in imports if n not in KNOWN_DLLS], [])
                self.assertEqual(pe.directories[DELAY_IMPORT], (0, 0), "delay-loaded imports")
                self.assertEqual(pe.load_config(),
                                 (LOAD_CONFIG_SIZE, LOAD_CONFIG_SIZE, LOAD_LIBRARY_SEARCH_SYSTEM32))


if __name__ == "__main__":
    unittest.main()
