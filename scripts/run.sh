#!/usr/bin/env bash
# The run command: installs what is missing, builds zabrin.dll and the standalone host for
# 64-bit Windows, and runs the host on the DLL under Wine (on a virtual display when there
# is none). Arguments go to the host, e.g. `scripts/run.sh --demo` or `--seconds 10`;
# `scripts/run.sh --help` lists them.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
mkdir -p build
buildlog="$root/build/run-build.log"
if ! { cmake --preset win64 && cmake --build --preset win64 -j2; } >"$buildlog" 2>&1; then
    cat "$buildlog" >&2
    echo "run.sh: the build failed (log: $buildlog)" >&2
    exit 1
fi

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
trap 'exit 130' TERM
if [[ -z "${DISPLAY:-}" ]]; then
    zabrin_start_xvfb
fi
zabrin_wine_prefix "$root/build/wine-prefix"

# Ctrl+C reaches the host, which shuts the plug-in down in order; this shell waits for it
# (a handler, not an ignored signal, so that the host still receives it).
trap 'true' INT
status=0
# Without --dll the host finds build/win64/src/zabrin.dll from its own place in the tree.
wine "$root/build/win64/tools/host/zabrin-host.exe" "$@" || status=$?
exit $status
