#!/usr/bin/env bash
# The test command: installs what is missing, builds the native test bed under ASan+UBSan
# and under TSan, zabrin.dll for 64-bit and 32-bit Windows and zabrin.so for Linux (the
# product, and its X11 tests under ASan+UBSan and under TSan), then runs the native tests
# under both sanitizers, packs and checks the release zip, runs the end-to-end tests of the
# 64-bit DLL under Wine, the tests of zabrin.so (in Ardour too) and of the LV2 bundle (its
# validation, our lilv host, jalv and Ardour), each on a virtual display of its own, and last
# the tests of the scripts themselves (tests/scripts/). Every stage runs even when an earlier
# one failed (a build failure skips only the tests of that build). Ends with a table of the
# stages (result, test counts, time) and the overall result; the exit status is non-zero if
# any stage failed. A new stage is one line: stage "NAME" command...
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
started=$(date +%s)

scripts/install-deps.sh || exit 1

failed=()
declare -A built
results=() # one "name|result|passed|failed|skipped|seconds" row per stage, for the table
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# While a stage prints nothing for 20 s, says so every 30 s, so that a quiet stage is never
# mistaken for a hung one. $1 is the stage's log, $2 its name.
report_silence() {
    local log=$1 name=$2 size last=0 quiet=0
    while sleep 5; do
        size=$(stat -c %s "$log" 2>/dev/null || echo 0)
        if ((size != last)); then
            last=$size
            quiet=0
            continue
        fi
        quiet=$((quiet + 5))
        if ((quiet % 30 == 20)); then
            echo "    ... $name: still running, nothing printed for $quiet s"
        fi
    done
}

# The counts of tests in a stage's log: ctest's summary lines ("N% tests passed, F tests
# failed out of T", with skipped and disabled tests listed as not run), or a line
# "cases: P passed, F failed" from the stage's own checks. Prints "passed failed skipped",
# or "- - -" when the log holds neither.
count_tests() {
    local log=$1 total=0 failures=0 skipped=0 found=0 f t
    while read -r f t; do
        failures=$((failures + f))
        total=$((total + t))
        found=1
    done < <(sed -nE 's/.*[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log")
    # ctest counts a skipped test among those run (and passed), a disabled one not at all.
    local disabled
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Skipped\)[[:space:]]*$' "$log")
    disabled=$(grep -cE '^[[:space:]]*[0-9]+ - .*\(Disabled\)[[:space:]]*$' "$log")
    while read -r t f; do
        total=$((total + t + f))
        failures=$((failures + f))
        found=1
    done < <(sed -nE 's/^cases: ([0-9]+) passed, ([0-9]+) failed.*/\1 \2/p' "$log")
    if ((found)); then
        echo "$((total - failures - skipped)) $failures $((skipped + disabled))"
    else
        echo "- - -"
    fi
}

# stage NAME COMMAND...: runs COMMAND (its output shown and kept for the counts), records
# the result, the counts and the time for the table at the end. COMMAND runs in a pipeline,
# so variables it sets do not outlive it; act on stage's exit status instead.
stage() {
    local name=$1
    shift
    local begin log watcher status=0
    begin=$(date +%s)
    log="$logs/${#results[@]}.log"
    : >"$log"
    echo "=== $name"
    report_silence "$log" "$name" &
    watcher=$!
    "$@" 2>&1 | tee "$log" || status=$?
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
    local seconds=$(($(date +%s) - begin)) result=passed counts
    ((status == 0)) || result=FAILED
    counts=$(count_tests "$log")
    results+=("$name|$result|${counts// /|}|$seconds")
    echo "=== $name: $result ($seconds s)"
    if ((status != 0)); then
        failed+=("$name")
        return 1
    fi
}

build() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j2
}

for preset in native-asan native-tsan native-fuzz win64 win32 linux linux-asan linux-tsan linux-appended; do
    if stage "build $preset" build "$preset"; then
        built[$preset]=1
    fi
done

if [[ -n "${built[native-asan]:-}" ]]; then
    stage "native tests, ASan+UBSan" ctest --preset native-asan -j2
fi
# TSan cannot map its shadow memory on kernels with many random mmap bits; without
# address-space randomisation (setarch -R, where allowed) it always can.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi
if [[ -n "${built[native-tsan]:-}" ]]; then
    stage "native tests, TSan" "${norandom[@]}" ctest --preset native-tsan -j2
fi

# The fuzzers for a minute in all, each from its committed seed corpus (copied, so that what
# it finds, and an input that crashed it, stays in build/native-fuzz/): the host calls for
# 40 s, then the standalone host's bank and settings files for 10 s each.
fuzz() {
    echo "fuzzing for 60 s from the seed corpora; each fuzzer's figures follow when it ends"
    local status=0
    fuzz_one host 40 1024 corpus || status=1
    fuzz_one bank 10 12000 corpus-bank || status=1
    fuzz_one settings 10 512 corpus-settings || status=1
    return "$status"
}
# fuzz_one NAME SECONDS MAX_LEN CORPUS: runs zabrin_fuzz_NAME on a fresh copy of
# tests/fuzz/CORPUS, its log in build/native-fuzz/fuzz-NAME.log.
fuzz_one() {
    local name=$1 seconds=$2 max_len=$3 corpus=$4 dir="$root/build/native-fuzz" status=0
    rm -rf "${dir:?}/$corpus" && mkdir -p "$dir/$corpus" &&
        cp "$root/tests/fuzz/$corpus"/* "$dir/$corpus/" || return 1
    echo "--- zabrin_fuzz_$name for $seconds s"
    (cd "$dir" && "tests/fuzz/zabrin_fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" \
        -print_final_stats=1 "$corpus" >"fuzz-$name.log" 2>&1) || status=$?
    local summary="^(Done|stat::number_of_executed_units|stat::peak_rss|SUMMARY|finding:)"
    grep -E "$summary|ERROR|runtime error|Test unit written" "$dir/fuzz-$name.log"
    if ((status != 0)); then
        echo "zabrin_fuzz_$name failed (exit $status); its log: build/native-fuzz/fuzz-$name.log"
    fi
    return "$status"
}
if [[ -n "${built[native-fuzz]:-}" ]]; then
    stage "fuzzing host calls and host files, 60 s, ASan+UBSan" fuzz
fi

# The release zip, packed from the two builds and checked: its files, their machine types,
# imports and exports.
package() {
    local zip
    zip=$(scripts/package.sh | tail -n1) && python3 tests/package/check_package.py "$zip"
}
if [[ -n "${built[win64]:-}" && -n "${built[win32]:-}" ]]; then
    stage "release zip" package
fi
# The Linux release archive, packed from the linux build and checked the same way.
package_linux() {
    local archive
    archive=$(scripts/package-linux.sh | tail -n1) &&
        python3 tests/package/check_package_linux.py "$archive"
}
if [[ -n "${built[linux]:-}" ]]; then
    stage "Linux release archive" package_linux
fi

wine_tests() (
    source "$root/scripts/wine-env.sh"
    trap zabrin_cleanup EXIT
    trap 'exit 130' INT TERM
    # Always a private display: the tests inject keys and move the pointer, which must not
    # reach a person's desktop, and a desktop's own input would disturb the tests.
    zabrin_start_xvfb || return 1
    zabrin_wine_prefix "$root/build/wine-prefix" fresh || return 1
    zabrin_start_keepalive "$root/build/win64/tests/wine/wine-keepalive.exe"
    ctest --preset win64 -j2
)
if [[ -n "${built[win64]:-}" ]]; then
    stage "Wine end-to-end tests, win64" wine_tests
fi

# Runs its arguments with a private display of their own: the Linux tests press keys with
# XTest and open windows, which must not reach a person's desktop. Their ctest runs one test at
# a time: the display has one keyboard and one pointer, and a key one test holds down is a key
# every other test's plug-in sees.
on_display() (
    source "$root/scripts/wine-env.sh"
    trap zabrin_cleanup EXIT
    trap 'exit 130' INT TERM
    zabrin_start_xvfb || return 1
    "$@"
)
# zabrin.so's tests; $1 is the preset, the rest what runs ctest.
x11_tests() {
    local preset=$1
    shift
    on_display "$@" ctest --preset "$preset" -j1 -LE lv2
}
if [[ -n "${built[linux]:-}" ]]; then
    stage "Linux tests of zabrin.so, its libraries and Ardour" x11_tests linux
fi
if [[ -n "${built[linux-asan]:-}" ]]; then
    stage "Linux X11 tests, ASan+UBSan" x11_tests linux-asan
fi
if [[ -n "${built[linux-tsan]:-}" ]]; then
    stage "Linux X11 tests, TSan" x11_tests linux-tsan "${norandom[@]}"
fi

# The LV2 edition: the bundle against the LV2 vocabularies and tools (no display needed),
# then the plug-in in hosts on a private display, as zabrin.so's tests are: our lilv host, our
# host of the editor and the wrapper's own tests, and, in the product build, jalv (console and
# with the editor) on JACK's dummy backend and Ardour.
# $1 is the preset, the rest what runs ctest.
lv2_tests() {
    local preset=$1
    shift
    on_display "$@" ctest --preset "$preset" -j1 -L lv2 -E '^Lv2Bundle\.'
}
if [[ -n "${built[linux]:-}" ]]; then
    stage "LV2 bundle: lv2_validate, lv2ls, lv2info" ctest --preset linux -L lv2 -R '^Lv2Bundle\.'
    stage "LV2 in our hosts, jalv and Ardour" lv2_tests linux
fi
if [[ -n "${built[linux-asan]:-}" ]]; then
    stage "LV2 our hosts and wrapper, ASan+UBSan" lv2_tests linux-asan
fi
if [[ -n "${built[linux-tsan]:-}" ]]; then
    stage "LV2 our hosts and wrapper, TSan" lv2_tests linux-tsan "${norandom[@]}"
fi
# A test build with one parameter appended to the parameter table: the VST 2.x answers, the
# programs and the LV2 bundle take it with no other change.
if [[ -n "${built[linux-appended]:-}" ]]; then
    stage "a parameter appended: every edition takes it" on_display ctest --preset linux-appended -j1
fi

# The newcomer's scripts: run.sh stops in order however it is stopped, the release archives
# are the same bytes on every run, and the picture scripts leave the checkout clean. Each
# reuses the builds above.
if [[ -n "${built[win64]:-}" ]]; then
    stage "run.sh stops in order on SIGINT, SIGTERM, SIGHUP" tests/scripts/run-stops-in-order.sh
fi
if [[ -n "${built[win64]:-}" && -n "${built[win32]:-}" && -n "${built[linux]:-}" ]]; then
    stage "release archives the same on every run" tests/scripts/archives-reproducible.sh
fi
if [[ -n "${built[win64]:-}" && -n "${built[linux]:-}" ]]; then
    stage "picture scripts leave the tree clean" tests/scripts/pictures-leave-tree-clean.sh
fi

elapsed=$(($(date +%s) - started))
echo
printf '%-54s %-6s %6s %6s %7s %6s\n' Stage Result Passed Failed Skipped Time
for row in "${results[@]}"; do
    IFS='|' read -r name result passed failures skipped seconds <<<"$row"
    printf '%-54s %-6s %6s %6s %7s %4s s\n' "$name" "$result" "$passed" "$failures" "$skipped" \
        "$seconds"
done
if ((${#failed[@]})); then
    list=$(printf '%s; ' "${failed[@]}")
    echo "test.sh: FAILED: ${#failed[@]} of ${#results[@]} stages (${list%; }), ${elapsed} s"
    exit 1
fi
echo "test.sh: all ${#results[@]} stages passed in ${elapsed} s"
