#!/usr/bin/env bash
# How much CPU the standalone host and the plug-in use when nothing is played: runs the host
# with its window open under Wine on a virtual display of its own, lets it settle, and reads
# the CPU time (user + system, from /proc) of the host's process and of the Wine server over
# 10 s. Prints each as a share of one core. Arguments go to the host (e.g. --block 8192 to
# see the share of the audio clock).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2 --target zabrin zabrin-host >/dev/null

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
zabrin_start_xvfb
zabrin_wine_prefix "$root/build/wine-prefix"
export APPDATA='C:\idle-appdata' # the user's remembered settings stay out of the figure

wine "$root/build/win64/tools/host/zabrin-host.exe" --seconds 16 "$@" >/dev/null 2>&1 &
host=$! # Wine's loader becomes the program's process
sleep 4 # the window opens and settles
grep -q zabrin-host "/proc/$host/cmdline" || { echo "host-idle: the host is not running" >&2; exit 1; }
# This prefix's server: the one whose environment names it.
server=""
for pid in $(pgrep -f wineserver || true); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
        server=$pid
    fi
done
[[ -n "$server" ]] || { echo "host-idle: no Wine server for $WINEPREFIX" >&2; exit 1; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
h0=$(ticks "$host")
s0=$(ticks "$server")
sleep 10
h1=$(ticks "$host")
s1=$(ticks "$server")
wait "$host"
awk -v h=$((h1 - h0)) -v s=$((s1 - s0)) -v hz="$hz" 'BEGIN {
    printf "host process: %.2f s of CPU in 10 s = %.1f %% of one core\n", h / hz, 100 * h / hz / 10
    printf "wineserver:   %.2f s of CPU in 10 s = %.1f %% of one core\n", s / hz, 100 * s / hz / 10
}'
