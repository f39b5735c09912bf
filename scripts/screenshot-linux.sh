#!/usr/bin/env bash
# The README's picture of the Linux editor: builds zabrin's x11 editor tests (Release), opens
# the editor in a window of its own on a virtual display of its own, reads back what the
# window shows and writes it to build/pictures/editor-linux.png (with --docs to
# docs/editor-linux.png, the README's, beside the Windows editor).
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
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target zabrin_x11_editor_tests >/dev/null

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
zabrin_start_xvfb

capture="$root/build/editor-linux.ppm"
rm -f "$capture"
ZABRIN_EDITOR_PICTURE="$capture" "$root/build/linux/tests/x11/zabrin_x11_editor_tests" \
    --gtest_filter=EditorPaintTest.Picture >/dev/null
mkdir -p "$outdir"
convert "$capture" -strip "$outdir/editor-linux.png"
echo "$outdir/editor-linux.png"
