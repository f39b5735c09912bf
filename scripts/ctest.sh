#!/usr/bin/env bash
# Runs the tests of one preset, or some of them, with what they need around them:
#   scripts/ctest.sh PRESET [ctest arguments]
#   scripts/ctest.sh native-asan -R DataTablesTest
#   scripts/ctest.sh win64 -R DeclarationTest.Names
#   scripts/ctest.sh linux-asan -R KeyWatch --output-on-failure
# Builds the preset first (nothing to do when it is built). The Linux presets get a virtual
# display of their own (their tests press keys with XTest and open windows); win64 gets one
# too, the Wine prefix build/wine-prefix (made once) and a Wine process kept alive for the
# run; the ThreadSanitizer presets run without address-space randomisation where allowed.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1

presets="native native-asan native-tsan linux linux-asan linux-tsan linux-appended win64"
preset=${1:-}
if [[ -z "$preset" || " $presets " != *" $preset "* ]]; then
    echo "usage: scripts/ctest.sh PRESET [ctest arguments]; PRESET is one of: $presets" >&2
    exit 2
fi
shift

scripts/install-deps.sh || exit 1
cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j2 || exit 1

run=()
if [[ "$preset" == *tsan ]] && setarch "$(uname -m)" -R true 2>/dev/null; then
    # TSan cannot map its shadow memory on kernels with many random mmap bits.
    run=(setarch "$(uname -m)" -R)
fi

source "$root/scripts/wine-env.sh"
trap zabrin_cleanup EXIT
trap 'exit 130' INT TERM HUP
case "$preset" in
linux*)
    zabrin_start_xvfb || exit 1
    # One test at a time unless told otherwise: one keyboard, one pointer.
    [[ " $* " == *" -j"* ]] || run+=(env CTEST_PARALLEL_LEVEL=1)
    ;;
win64)
    zabrin_start_xvfb || exit 1
    zabrin_wine_prefix "$root/build/wine-prefix" || exit 1
    zabrin_start_keepalive "$root/build/win64/tests/wine/wine-keepalive.exe"
    ;;
esac
"${run[@]}" ctest --preset "$preset" "$@"
