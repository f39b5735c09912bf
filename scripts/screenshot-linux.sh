#!/usr/bin/env bash
# The README's picture of the Linux editor: builds zabrin's x11 editor tests (Release), opens
# the editor in a window of its own on a virtual display of its own, reads back what the
# window shows and writes it to docs/editor-linux.png, to sit beside the Windows editor.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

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
mkdir -p docs
convert "$capture" -strip docs/editor-linux.png
echo "docs/editor-linux.png"
