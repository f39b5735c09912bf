#!/usr/bin/env bash
# The README's picture of the editor: builds zabrin.dll for 64-bit Windows, opens its editor
# under Wine on a virtual display of its own, captures what the editor paints and writes it
# to build/pictures/editor.png, or with --docs to docs/editor.png, the README's.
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
cmake --build --preset win64 -j2 --target zabrin-editor-screenshot >/dev/null

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
zabrin_start_xvfb
zabrin_wine_prefix "$root/build/wine-prefix"

capture="$root/build/editor.bmp"
rm -f "$capture"
wine "$root/build/win64/tests/wine/zabrin-editor-screenshot.exe" 'Z:'"${capture//\//\\}"
mkdir -p "$outdir"
convert "$capture" -strip "$outdir/editor.png"
echo "$outdir/editor.png"
