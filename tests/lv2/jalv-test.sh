#!/usr/bin/env bash
# The LV2 bundle in jalv (Debian's) on a JACK server of the test's own with the dummy
# backend: jalv's MIDI output feeds jack_midi_dump, a key pressed with XTest on the display in
# $DISPLAY gives "90 3c 7f" and its release "90 3c 00". The server has a name of its own, so
# that it meets no other JACK server of the machine.
#
# Usage: jalv-test.sh BUNDLE_DIR XTEST_KEY_COMMAND WORK_DIR
set -uo pipefail

bundle=$(cd "${1:?usage: jalv-test.sh BUNDLE_DIR XTEST_KEY_COMMAND WORK_DIR}" && pwd) || exit 1
xtest_key=${2:?}
work=${3:?}

for tool in jackd jalv jack_midi_dump jack_connect jack_lsp; do
    if ! command -v "$tool" >/dev/null; then
        echo "jalv-test: $tool is missing (Debian packages jalv, jackd2)" >&2
        exit 1
    fi
done
if [[ -z "${DISPLAY:-}" ]]; then
    echo "jalv-test: no X display in DISPLAY" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/lv2" "$work/home"
ln -s "$bundle" "$work/lv2/zabrin.lv2"
export HOME="$work/home" LV2_PATH="$work/lv2:/usr/lib/lv2"
# A fixed server name: JACK keeps a few server slots in shared memory and takes back a
# stale one only under the same name, so a name per run would use them all up.
export JACK_DEFAULT_SERVER="zabrin-lv2-test" JACK_NO_AUDIO_RESERVATION=1

pids=()
cleanup() {
    "$xtest_key" up 38 2>/dev/null
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
}
trap cleanup EXIT

# Polls `$@` every 0.1 s for up to $1 tenths of a second.
wait_until() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
has_port() { jack_lsp 2>/dev/null | grep -qx "$1"; }
dumped() { grep -qi "^ *[0-9]*: $1" "$work/dump.log"; }

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
if ! wait_until 100 jack_lsp >/dev/null 2>&1; then
    echo "jalv-test: FAIL: the JACK server did not start"
    cat "$work/jackd.log"
    exit 1
fi

jack_midi_dump >"$work/dump.log" 2>&1 &
pids+=($!)
# Console jalv quits when its standard input closes: a pipe held open by a process of ours.
sleep 3600 | jalv -n zabrin -x urn:zabrin:plugin >"$work/jalv.log" 2>&1 &
pids+=($!)
pids+=($(jobs -p | tail -n 2))

if ! wait_until 100 has_port zabrin:midi_out || ! wait_until 50 has_port midi-monitor:input; then
    echo "jalv-test: FAIL: no zabrin:midi_out or midi-monitor:input in JACK"
    jack_lsp
    cat "$work/jalv.log"
    exit 1
fi
jack_connect zabrin:midi_out midi-monitor:input || exit 1
sleep 0.3
if grep -q '^ *[0-9]*: ' "$work/dump.log"; then
    echo "jalv-test: FAIL: MIDI before any key was pressed"
    exit 1
fi

status=0
"$xtest_key" down 38
if wait_until 50 dumped "90 3c 7f"; then
    echo "ok: Note On 90 3c 7f from jalv"
else
    echo "jalv-test: FAIL: no Note On 90 3c 7f"
    status=1
fi
"$xtest_key" up 38
if wait_until 50 dumped "90 3c 00"; then
    echo "ok: note-off 90 3c 00 from jalv"
else
    echo "jalv-test: FAIL: no note-off 90 3c 00"
    status=1
fi
echo "--- jack_midi_dump"
grep -v overruns "$work/dump.log"
if ((status == 0)); then
    echo "jalv-test: PASS"
else
    cat "$work/jalv.log"
fi
exit "$status"
