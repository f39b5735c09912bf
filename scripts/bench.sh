#!/usr/bin/env bash
# The audio callback's cost, measured: builds the benchmarks in Release (the headless build
# in build/bench-native, zabrin.so's in the `linux` preset's build/linux), runs them (the X11
# ones on a virtual display of their own) and prints, for each build, processReplacing with
# all 62 keys assigned beside the 62 key-state reads it makes, the callback with the keyboard
# off, and on X11 one round trip to the X server for scale. Arguments go to both benchmark
# programs (e.g. --benchmark_repetitions=5). Google Benchmark's own console report is not
# used: Debian builds the library without NDEBUG, so it warns "Library was built as DEBUG"
# about its own bookkeeping, while the code it times here is built in Release.
# Then the figures that the tests print but do not judge, since they depend on the machine
# and its load: how soon an editor paints and a click on it is heard under hosts that idle at
# 0, 10 and 60 Hz, how near a tap's note comes to the tap, the host's calls and the closes
# and unloads while the user holds a knob or leaves a menu open, and an LV2 UI's cleanup
# during a drag.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

scripts/install-deps.sh
echo "bench.sh: building the benchmarks in Release" >&2
cmake -S . -B build/bench-native -G Ninja -DCMAKE_BUILD_TYPE=Release -DZABRIN_WERROR=ON >/dev/null
cmake --build build/bench-native -j2 --target zabrin_benchmarks >/dev/null
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target zabrin_x11_benchmarks zabrin_x11_gesture_habit_tests \
    zabrin_x11_host_habit_tests zabrin_lv2_ui_tests zabrin_lv2 >/dev/null

results=$(mktemp -d)
source "$root/scripts/wine-env.sh"
trap 'zabrin_cleanup; rm -rf "$results"' EXIT
echo "bench.sh: running the headless build's benchmarks" >&2
build/bench-native/tests/native/zabrin_benchmarks --benchmark_format=json "$@" \
    >"$results/native.json"
echo "bench.sh: running zabrin.so's benchmarks on a virtual display" >&2
zabrin_start_xvfb
build/linux/tests/x11/zabrin_x11_benchmarks --benchmark_format=json "$@" >"$results/x11.json"

python3 - "$results/native.json" "$results/x11.json" <<'PY'
import json, sys

rows = [
    ("ProcessReplacingIdleKeys", "processReplacing, 62 keys assigned, none changing"),
    ("KeyReadsAlone", "  of which the 62 key-state reads alone"),
    ("ProcessReplacingKeyboardOff", "processReplacing, keyboard off (no key read)"),
    ("XQueryKeymapRoundTrip", "one X server round trip (XQueryKeymap), for scale"),
]
def figures(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") == "aggregate" and b.get("aggregate_name") != "mean":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        out[b.get("run_name", b["name"])] = b["cpu_time"] * scale
    return out, data["context"]
native, context = figures(sys.argv[1])
x11, _ = figures(sys.argv[2])
print(f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz; CPU time per call, 128 frames a block")
print(f"{'':52} {'headless':>10} {'zabrin.so':>10}")
for key, text in rows:
    cells = [f"{d[key]:8.1f} ns" if key in d else f"{'-':>11}" for d in (native, x11)]
    print(f"{text:52} {cells[0]:>10} {cells[1]:>10}")
PY

# The host's calls while the user's hand is busy: each habit times them in a process of its own
# and prints them.
echo
echo "The host's calls while the user holds a knob or leaves a menu open (zabrin.so, Release):"
habits=build/linux/tests/x11/zabrin_x11_gesture_habit_tests
"$habits" --habit held-drag
for action in close unload reopen hide destroy; do
    "$habits" --habit drag "$action"
done
for action in close unload; do
    "$habits" --habit menu "$action"
done
"$habits" --habit recursive-lock drag

# The editor under hosts of each idle rate, and quick clicks; the tests print a line each.
echo
echo "The editor's paint, a click and taps of 60 ms under hosts that idle it at 0, 10, 60 Hz:"
build/linux/tests/x11/zabrin_x11_host_habit_tests \
    --gtest_filter='HostHabits/EditorPaintsAndPlaysWithoutIdle.*:HostHabits.QuickClick*' |
    grep -E '^(idle [0-9]+ Hz|[0-9]+ quick clicks)' || echo "(the tests failed here: see scripts/test.sh)"

echo
echo "An LV2 UI's cleanup while its knob is held:"
build/linux/tests/lv2/zabrin_lv2_ui_tests --gtest_filter='*CleanupDuringADrag*' |
    grep -E '^cleanup during a drag' || echo "(the test failed here: see scripts/test.sh)"
