#!/usr/bin/env bash
# The README's picture of the LV2 edition in a host: builds the bundle (the `linux` preset),
# runs Debian's jalv.gtk3 on it on a JACK server with the dummy backend, on a virtual display
# of its own, and writes what jalv shows (its generic controls: the ports' names, ranges,
# switches and the axis menus) to docs/lv2-jalv.png.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target zabrin_lv2 >/dev/null

source "$root/scripts/wine-env.sh"
work=$(mktemp -d)
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
    zabrin_cleanup
}
trap finish EXIT
zabrin_start_xvfb

mkdir -p "$work/lv2"
ln -s "$root/build/linux/zabrin.lv2" "$work/lv2/zabrin.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2" HOME="$work" JACK_DEFAULT_SERVER="zabrin-shot-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jalv.gtk3 urn:zabrin:plugin >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -q '"Zabrin"' && break; sleep 0.1; done
sleep 2 # the window's first drawing
mkdir -p docs
import -window root -crop 640x768+0+0 +repage -strip docs/lv2-jalv.png
echo "docs/lv2-jalv.png"
