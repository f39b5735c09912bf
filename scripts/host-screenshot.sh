#!/usr/bin/env bash
# The README's picture of the standalone host: builds zabrin.dll and zabrin-host.exe for
# 64-bit Windows, runs the host's --demo under Wine on a virtual display of its own (the demo
# presses keys and clicks the editor, which must not reach a person's desktop), and turns the
# window's pixels at the end of the demo into build/pictures/host.png (with --docs into
# docs/host.png, the README's). What the demo printed is kept in build/host-demo.txt.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# The picture goes to build/pictures/ unless --docs asks to replace the README's own.
outdir=build/pictures
case "${1:-}" in
--docs) outdir=docs ;;
"") ;;
*) echo "usage: $(basename "$0") [--docs]" >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2 --target zabrin zabrin-host >/dev/null

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
zabrin_start_xvfb
zabrin_wine_prefix "$root/build/wine-prefix"
zabrin_quiet_without_sound host-screenshot.sh

capture="$root/build/host.bmp"
rm -f "$capture"
wine "$root/build/win64/tools/host/zabrin-host.exe" --demo --screenshot 'Z:'"${capture//\//\\}" \
    | tee "$root/build/host-demo.txt"
mkdir -p "$outdir"
convert "$capture" -strip "$outdir/host.png"
echo "$outdir/host.png"
