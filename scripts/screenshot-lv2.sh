#!/usr/bin/env bash
# The README's picture of the LV2 edition in a host: builds the bundle (the `linux` preset),
# runs Debian's jalv.gtk3 on it on a JACK server with the dummy backend, on a virtual display
# of its own, and writes jalv's window, with Zabrin's editor in it, to build/lv2-jalv.png, or
# with --docs to docs/lv2-jalv.png.
#
# Usage: screenshot-lv2.sh [--docs]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=build/lv2-jalv.png
if [[ "${1:-}" == --docs ]]; then
    out=docs/lv2-jalv.png
fi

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
# jalv's window once the editor (554 x 250) is in it.
window=""
for _ in $(seq 100); do
    tree=$(xwininfo -root -tree 2>/dev/null)
    if grep -q ' 554x250+' <<<"$tree"; then
        window=$(awk '/"Zabrin"/ {print $1; exit}' <<<"$tree")
        break
    fi
    sleep 0.1
done
if [[ -z "$window" ]]; then
    echo "screenshot-lv2: jalv shows no editor" >&2
    exit 1
fi
sleep 1 # the editor's first drawing
mkdir -p "$(dirname "$out")"
import -window "$window" -strip "$out"
echo "$out"
