#!/usr/bin/env bash
# The release a Windows user installs: builds zabrin.dll for 64-bit and for 32-bit hosts and
# the standalone host, and packs them with the README (as text), the licence and a SHA-256
# list of the files into dist/zabrin-<version>-windows.zip, <version> from git describe (the
# version the host shows). Prints the zip's path.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
for preset in win64 win32; do
    cmake --preset "$preset" >/dev/null
done
cmake --build --preset win64 -j2 --target zabrin zabrin-host >/dev/null
cmake --build --preset win32 -j2 --target zabrin >/dev/null

version=$(git describe --tags --always --dirty 2>/dev/null || echo unknown)
name="zabrin-$version-windows"
python3 - "$root" "$name" <<'PY'
import hashlib, os, sys, zipfile

root, name = sys.argv[1], sys.argv[2]
def text(path):  # Windows line ends, so that Notepad of any age shows the lines
    with open(os.path.join(root, path), "rb") as f:
        return f.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
def binary(path):
    with open(os.path.join(root, path), "rb") as f:
        return f.read()
files = [
    ("64-bit/zabrin.dll", binary("build/win64/src/zabrin.dll")),
    ("32-bit/zabrin.dll", binary("build/win32/src/zabrin.dll")),
    ("zabrin-host.exe", binary("build/win64/tools/host/zabrin-host.exe")),
    ("README.txt", text("README.md")),
    ("LICENSE.txt", text("LICENSE")),
]
sums = "".join(f"{hashlib.sha256(data).hexdigest()} *{path}\r\n" for path, data in files)
files.append(("SHA256SUMS.txt", sums.encode()))
os.makedirs(os.path.join(root, "dist"), exist_ok=True)
out = os.path.join(root, "dist", name + ".zip")
with zipfile.ZipFile(out + ".tmp", "w", zipfile.ZIP_DEFLATED) as z:
    for path, data in files:
        info = zipfile.ZipInfo(f"{name}/{path}", date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, data)
os.replace(out + ".tmp", out)
print(out)
PY
