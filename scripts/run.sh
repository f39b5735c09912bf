#!/usr/bin/env bash
# The run command: installs what is missing, builds zabrin.dll and the standalone host for
# 64-bit Windows, and runs the host on the DLL under Wine (on a virtual display when there
# is none). Arguments go to the host, e.g. `scripts/run.sh --demo` or `--seconds 10`;
# `scripts/run.sh --help` lists them. What this script says itself goes to standard error;
# standard output is the host's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
mkdir -p build
buildlog="$root/build/run-build.log"

# Ninja's "[done/total] what" lines as one line of progress on a terminal, or a line at every
# tenth of the way otherwise; the whole output goes to the log.
progress() {
    local tty=0
    [[ -t 2 ]] && tty=1
    awk -v tty="$tty" '
        match($0, /^\[[0-9]+\/[0-9]+\]/) {
            split(substr($0, 2, RLENGTH - 2), n, "/")
            what = $NF; sub(/.*\//, "", what)
            if (tty) {
                printf "\r  [%d/%d] %s\033[K", n[1], n[2], what > "/dev/stderr"
                shown = 1
            } else if (n[2] >= 20 && int(10 * n[1] / n[2]) > step) {
                step = int(10 * n[1] / n[2])
                printf "  [%d/%d] %d%%\n", n[1], n[2], 100 * n[1] / n[2] > "/dev/stderr"
            }
        }
        END { if (shown) printf "\r\033[K" > "/dev/stderr" }'
}

built() {
    [[ -f build/win64/src/zabrin.dll && -f build/win64/tools/host/zabrin-host.exe ]]
}
if built; then
    what="checking that zabrin.dll and zabrin-host.exe are up to date"
else
    what="building zabrin.dll and zabrin-host.exe (the first build takes a few minutes)"
fi
echo "run.sh: $what; log: build/run-build.log" >&2
if ! { cmake --preset win64 >"$buildlog" 2>&1 &&
    cmake --build --preset win64 -j2 --target zabrin zabrin-host 2>&1 |
    tee -a "$buildlog" | progress; }; then
    cat "$buildlog" >&2
    echo "run.sh: the build failed (log: $buildlog)" >&2
    exit 1
fi

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
    zabrin_start_xvfb
fi
zabrin_wine_prefix "$root/build/wine-prefix"
zabrin_quiet_without_sound run.sh

# The host runs in a session of its own, so that a terminal's Ctrl+C or hang-up and a
# SIGTERM to this script all reach it the same way: as one SIGINT from here, which Wine turns
# into the console's Ctrl+C event and the host answers by shutting the plug-in down in order.
# SIGTERM or SIGHUP straight to a Wine program would end it on the spot. Only once the host
# is gone does the EXIT trap stop the display it drew on.
host=""
interrupt() {
    if [[ -n "$host" ]]; then
        kill -INT "$host" 2>/dev/null || true
    fi
}
trap interrupt INT TERM HUP
# The DLL, and the demo's picture, by paths relative to the checkout (Wine starts the host in
# this directory), so that what the host prints is the same in every clone. The caller's own
# --dll or --screenshot come later and win.
defaults=(--dll 'build\win64\src\zabrin.dll')
for arg in "$@"; do
    if [[ "$arg" == --demo ]]; then
        defaults+=(--screenshot 'build\zabrin-demo.bmp')
    fi
done
# setsid execs the program in place here (a script is not a process group leader), so $! is
# the host's process.
setsid wine "$root/build/win64/tools/host/zabrin-host.exe" "${defaults[@]}" "$@" <&0 &
host=$!
# wait returns early when a signal's trap runs; wait again until the host has ended, then
# take its exit status (bash keeps it for a child it has reaped).
while kill -0 "$host" 2>/dev/null; do
    wait "$host" || true
done
status=0
wait "$host" || status=$?
host=""
exit "$status"
