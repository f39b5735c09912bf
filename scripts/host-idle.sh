#!/usr/bin/env bash
# How much CPU the standalone host and the plug-in use when nothing is played: runs the host
# with its window open under Wine on a virtual display of its own, lets it settle, and reads
# the CPU time (user + system, from /proc) of the host's process, of each of its threads, of
# the Wine server and of Wine's other processes over 10 s. Prints each as a share of one core.
# The threads are listed in the order they were made: the main thread (window, editor idle)
# first, then the MIDI router's and the audio clock's. Wine's other processes (winedevice and
# the like) run whatever the host does. Arguments go to the host (e.g. --block 8192 to see
# the share of the audio clock).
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
# The prefix's other Wine processes.
others=""
for pid in $(pgrep -f '\.exe' || true); do
    if [[ "$pid" != "$host" ]] &&
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
        others+=" $pid"
    fi
done
ticks() { awk '{print $14 + $15}' "$1/stat" 2>/dev/null || echo 0; }
# One "name ticks" line for everything measured.
snapshot() {
    echo "process $(ticks "/proc/$host")"
    for task in $(ls "/proc/$host/task" | sort -n); do
        echo "thread-$task $(ticks "/proc/$host/task/$task")"
    done
    echo "wineserver $(ticks "/proc/$server")"
    local other=0
    for pid in $others; do other=$((other + $(ticks "/proc/$pid"))); done
    echo "wine-others $other"
}
hz=$(getconf CLK_TCK)
before=$(snapshot)
sleep 10
after=$(snapshot)
wait "$host"
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
join <(sort <<<"$before") <(sort <<<"$after") | sort -t- -k2 -n | awk -v hz="$hz" '
    { share[$1] = 100 * ($3 - $2) / hz / 10; order[n++] = $1 }
    END {
        printf "host process:        %5.1f %% of one core\n", share["process"]
        for (i = 0; i < n; ++i) {
            if (order[i] ~ /^thread-/) {
                printf "  %-18s %5.1f %%\n", order[i], share[order[i]]
            }
        }
        printf "wineserver:          %5.1f %%\n", share["wineserver"]
        printf "Wine, other:         %5.1f %%\n", share["wine-others"]
    }'
