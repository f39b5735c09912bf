#!/usr/bin/env python3
"""Checks the release archive a Linux user installs: the files it holds and nothing else,
under one folder named as the archive; the SHA-256 list against the files; zabrin.so
executable, a 64-bit ELF shared library that needs only what every X11 desktop has and
exports VSTPluginMain and main alone (tests/x11/check-library.sh reads it); the LV2 bundle
zabrin.lv2/ beside it, whose binary (the plug-in and its editor) is checked the same way
with lv2_descriptor and lv2ui_descriptor its only exports and whose TTL lv2_validate accepts. Exits non-zero with every fault found.

usage: check_package_linux.py dist/zabrin-<version>-linux-x86_64.tar.gz
"""
import hashlib
import os
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_LIBRARY = os.path.join(HERE, "..", "x11", "check-library.sh")
BUNDLE_TTL = ["zabrin.lv2/manifest.ttl", "zabrin.lv2/zabrin.ttl", "zabrin.lv2/presets.ttl"]
# Each binary with the entry points it alone exports.
LIBRARIES = {
    "zabrin.so": ["VSTPluginMain", "main"],
    "zabrin.lv2/zabrin.so": ["lv2_descriptor", "lv2ui_descriptor"],
}
EXPECTED = {"zabrin.so", "README.md", "LICENSE", "SHA256SUMS", "zabrin.lv2/zabrin.so", *BUNDLE_TTL}


def check_library(name, member, data, exports):
    faults = []
    if not member.mode & 0o111:
        faults.append(f"{name}: not executable")
    # ELF, 64-bit, little-endian, a shared object, x86-64.
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        faults.append(f"{name}: not a 64-bit little-endian ELF file")
    elif int.from_bytes(data[16:18], "little") != 3 or int.from_bytes(data[18:20], "little") != 62:
        faults.append(f"{name}: not an x86-64 shared object")
    else:
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, os.path.basename(name))
            with open(path, "wb") as f:
                f.write(data)
            result = subprocess.run(["bash", CHECK_LIBRARY, path, *exports], capture_output=True, text=True)
            print(result.stdout, end="")
            if result.returncode != 0:
                faults.append(f"{name}: " + " / ".join(
                    l for l in result.stdout.splitlines() if l.startswith("FAULT")))
    return faults


def check(archive):
    faults = []
    name = os.path.basename(archive)
    if not name.endswith(".tar.gz"):
        return [f"{name}: not a .tar.gz"]
    folder = name[: -len(".tar.gz")]
    with tarfile.open(archive, "r:gz") as tar:
        members = tar.getmembers()
        files = {}
        for m in members:
            if m.isdir() and m.name.rstrip("/") == folder:
                continue
            if not m.isfile():
                faults.append(f"{m.name}: not a plain file")
                continue
            top, _, path = m.name.partition("/")
            if top != folder or not path or path.count("/") > (1 if path.startswith("zabrin.lv2/") else 0):
                faults.append(f"{m.name}: not directly under {folder}/ or {folder}/zabrin.lv2/")
                continue
            files[path] = (m, tar.extractfile(m).read())
    missing, extra = EXPECTED - files.keys(), files.keys() - EXPECTED
    faults += [f"missing: {p}" for p in sorted(missing)] + [f"unexpected: {p}" for p in sorted(extra)]

    if "SHA256SUMS" in files:
        listed = {}
        for line in files["SHA256SUMS"][1].decode().splitlines():
            digest, _, path = line.partition("  ")
            listed[path] = digest
        for path in sorted(EXPECTED - {"SHA256SUMS"}):
            if path not in files:
                continue
            if listed.get(path) != hashlib.sha256(files[path][1]).hexdigest():
                faults.append(f"SHA256SUMS: wrong or no sum for {path}")
        faults += [f"SHA256SUMS lists {p}, which is not in the archive" for p in sorted(listed.keys() - files.keys())]

    for library, exports in LIBRARIES.items():
        if library in files:
            faults += check_library(library, *files[library], exports)

    if all(p in files for p in BUNDLE_TTL):
        with tempfile.TemporaryDirectory() as scratch:
            for p in BUNDLE_TTL:
                with open(os.path.join(scratch, os.path.basename(p)), "wb") as f:
                    f.write(files[p][1])
            result = subprocess.run(["lv2_validate", *(os.path.basename(p) for p in BUNDLE_TTL)],
                                    cwd=scratch, capture_output=True, text=True)
            if result.returncode != 0:
                faults.append("zabrin.lv2: lv2_validate refuses its TTL: " + " / ".join(
                    l for l in (result.stdout + result.stderr).splitlines() if l.startswith("Error")))
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(sys.argv[1])
    for fault in faults:
        print("FAULT:", fault)
    if faults:
        return 1
    print(f"check_package_linux: {sys.argv[1]} passes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
