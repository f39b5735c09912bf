#!/usr/bin/env bash
# The release a Linux user installs: builds zabrin.so and the LV2 bundle zabrin.lv2/ (the
# `linux` preset) and packs them with the README, the licence and a SHA-256 list of the files
# into
# dist/zabrin-<version>-linux-x86_64.tar.gz, <version> from git describe as for the Windows
# zip. The archive is the same, byte for byte, for the same files: fixed times, owners and
# modes in the tar, and no time in the gzip header. Prints its path.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target zabrin zabrin_lv2 >/dev/null

version=$(git describe --tags --always --dirty 2>/dev/null || echo unknown)
name="zabrin-$version-linux-$(uname -m)"
python3 - "$root" "$name" <<'PY'
import gzip, hashlib, io, os, sys, tarfile

root, name = sys.argv[1], sys.argv[2]
def read(path):
    with open(os.path.join(root, path), "rb") as f:
        return f.read()
files = [
    ("zabrin.so", read("build/linux/src/zabrin.so"), 0o755),
    ("zabrin.lv2/manifest.ttl", read("build/linux/zabrin.lv2/manifest.ttl"), 0o644),
    ("zabrin.lv2/zabrin.ttl", read("build/linux/zabrin.lv2/zabrin.ttl"), 0o644),
    ("zabrin.lv2/presets.ttl", read("build/linux/zabrin.lv2/presets.ttl"), 0o644),
    ("zabrin.lv2/zabrin.so", read("build/linux/zabrin.lv2/zabrin.so"), 0o755),
    ("README.md", read("README.md"), 0o644),
    ("LICENSE", read("LICENSE"), 0o644),
]
sums = "".join(f"{hashlib.sha256(data).hexdigest()}  {path}\n" for path, data, _ in files)
files.append(("SHA256SUMS", sums.encode(), 0o644))
os.makedirs(os.path.join(root, "dist"), exist_ok=True)
out = os.path.join(root, "dist", name + ".tar.gz")
# gzip's header carries a time and a file name too: no time, and the archive's own name.
with open(out + ".tmp", "wb") as raw, gzip.GzipFile(
    filename=name + ".tar.gz", mode="wb", fileobj=raw, mtime=0
) as packed, tarfile.open(fileobj=packed, mode="w", format=tarfile.PAX_FORMAT) as tar:
    for path, data, mode in files:
        info = tarfile.TarInfo(f"{name}/{path}")
        info.size, info.mode, info.mtime = len(data), mode, 1767225600  # 2026-01-01
        info.uid = info.gid = 0
        info.uname = info.gname = "root"
        tar.addfile(info, io.BytesIO(data))
os.replace(out + ".tmp", out)
print(out)
PY
