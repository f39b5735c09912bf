#!/usr/bin/env python3
"""Checks the release zip a Windows user installs: the files it holds and nothing else, the
SHA-256 list against the files, each program's machine type, that each imports system DLLs
only (a DLL of the MinGW runtime would be missing on the user's machine), and that each
zabrin.dll exports `main` and nothing else. Exits non-zero with every fault found.

usage: check_package.py dist/zabrin-<version>-windows.zip
"""
import hashlib
import os
import struct
import sys
import zipfile

MACHINE_AMD64 = 0x8664
MACHINE_I386 = 0x014C
# DLLs every Windows has. The plug-in needs the first four; the host also the multimedia
# (MIDI out) and common-dialog ones.
PLUGIN_IMPORTS = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"}
HOST_IMPORTS = PLUGIN_IMPORTS | {"winmm.dll", "comdlg32.dll"}


class PortableExecutable:
    """The parts of a PE image this check reads: machine, imported DLLs, exported names."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a Windows program (no MZ header)")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.export_rva, self.export_size = struct.unpack_from("<II", data, directories)
        self.import_rva, _ = struct.unpack_from("<II", data, directories + 8)
        self.sections = []
        table = optional + optional_size
        for n in range(sections):
            virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * n + 8)
            self.sections.append((address, max(virtual_size, raw_size), raw))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError(f"address {rva:#x} is in no section")

    def string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        names = []
        if not self.import_rva:
            return names
        at = self.offset(self.import_rva)
        while True:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                return names
            names.append(self.string(descriptor[3]))
            at += 20

    def exports(self):
        """(number of exported functions, their names)"""
        if not self.export_rva:
            return 0, []
        at = self.offset(self.export_rva)
        functions, names, _, name_table = struct.unpack_from("<IIII", self.data, at + 20)
        return functions, [self.string(struct.unpack_from("<I", self.data, self.offset(name_table) + 4 * n)[0])
                           for n in range(names)]


def check(path):
    faults = []
    name = os.path.basename(path)
    if not (name.startswith("zabrin-") and name.endswith("-windows.zip")):
        faults.append(f"{name}: not named zabrin-<version>-windows.zip")
    folder = name[:-len(".zip")] + "/"
    with zipfile.ZipFile(path) as z:
        files = {info.filename[len(folder):]: z.read(info) for info in z.infolist()
                 if not info.is_dir() and info.filename.startswith(folder)}
        strays = [info.filename for info in z.infolist() if not info.filename.startswith(folder)]
    if strays:
        faults.append(f"outside the folder {folder}: {strays}")
    expected = {"64-bit/zabrin.dll", "32-bit/zabrin.dll", "zabrin-host.exe", "README.txt",
                "LICENSE.txt", "SHA256SUMS.txt"}
    if set(files) != expected:
        faults.append(f"files: missing {sorted(expected - set(files))}, "
                      f"unexpected {sorted(set(files) - expected)}")

    listed = {}
    for line in files.get("SHA256SUMS.txt", b"").decode().splitlines():
        digest, _, listed_name = line.partition(" *")
        listed[listed_name] = digest
    if set(listed) != expected - {"SHA256SUMS.txt"}:
        faults.append(f"SHA256SUMS.txt lists {sorted(listed)}")
    for listed_name, digest in listed.items():
        if listed_name in files and hashlib.sha256(files[listed_name]).hexdigest() != digest:
            faults.append(f"{listed_name}: its SHA-256 is not the one listed")

    programs = [("64-bit/zabrin.dll", MACHINE_AMD64, PLUGIN_IMPORTS, True),
                ("32-bit/zabrin.dll", MACHINE_I386, PLUGIN_IMPORTS, True),
                ("zabrin-host.exe", MACHINE_AMD64, HOST_IMPORTS, False)]
    for program, machine, allowed, plugin in programs:
        if program not in files:
            continue
        try:
            image = PortableExecutable(files[program])
            if image.machine != machine:
                faults.append(f"{program}: machine {image.machine:#06x}, not {machine:#06x}")
            foreign = [dll for dll in image.imports() if dll.lower() not in allowed]
            if foreign:
                faults.append(f"{program}: imports {foreign}, which a Windows machine may lack")
            if plugin:
                functions, names = image.exports()
                if names != ["main"] or functions != 1:
                    faults.append(f"{program}: exports {functions} functions named {names}, "
                                  "not `main` alone")
        except (ValueError, struct.error) as error:
            faults.append(f"{program}: {error}")

    readme = files.get("README.txt", b"")
    if b"Zabrin" not in readme or b"\r\n" not in readme:
        faults.append("README.txt: not the README with Windows line ends")
    if not files.get("LICENSE.txt", b"").startswith(b"MIT License\r\n"):
        faults.append("LICENSE.txt: not the MIT licence")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print(f"check_package: {fault}", file=sys.stderr)
    if not faults:
        print(f"check_package: {os.path.basename(sys.argv[1])} holds what it should")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
