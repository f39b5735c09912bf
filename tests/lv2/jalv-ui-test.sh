#!/usr/bin/env bash
# The LV2 editor in a real host: Debian's jalv.gtk3 (which embeds an X11 UI through suil) on a
# JACK server of the test's own with the dummy backend. jalv shows our editor, not its generic
# controls; a click on the on-screen piano's middle C reaches the plug-in through
# instance-access, and jalv's MIDI output gives jack_midi_dump "90 3c 7f" and "90 3c 00".
#
# Usage: jalv-ui-test.sh BUNDLE_DIR XTEST_KEY_COMMAND WORK_DIR
set -uo pipefail

bundle=$(cd "${1:?usage: jalv-ui-test.sh BUNDLE_DIR XTEST_KEY_COMMAND WORK_DIR}" && pwd) || exit 1
xtest=${2:?}
work=${3:?}

for tool in jackd jalv.gtk3 jack_midi_dump jack_connect jack_lsp xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "jalv-ui-test: $tool is missing (Debian packages jalv, jackd2, x11-utils)" >&2
        exit 1
    fi
done
if [[ -z "${DISPLAY:-}" ]]; then
    echo "jalv-ui-test: no X display in DISPLAY" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/lv2" "$work/home"
ln -s "$bundle" "$work/lv2/zabrin.lv2"
export HOME="$work/home" LV2_PATH="$work/lv2:/usr/lib/lv2"
# A fixed server name: JACK keeps a few server slots in shared memory and takes back a
# stale one only under the same name, so a name per run would use them all up.
export JACK_DEFAULT_SERVER="zabrin-lv2-ui-test" JACK_NO_AUDIO_RESERVATION=1

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
}
trap cleanup EXIT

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
# The editor's window: 554 x 250 inside jalv's; its place on the screen into $at once two
# looks a moment apart agree (GTK lays its window out after mapping it).
editor_at() {
    local first
    first=$(xwininfo -root -tree 2>/dev/null | awk '/ 554x250\+/ {print $NF; exit}')
    sleep 0.3
    at=$(xwininfo -root -tree 2>/dev/null | awk '/ 554x250\+/ {print $NF; exit}')
    [[ -n "$at" && "$at" == "$first" ]]
}

jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
if ! wait_until 100 jack_lsp >/dev/null 2>&1; then
    echo "jalv-ui-test: FAIL: the JACK server did not start"
    cat "$work/jackd.log"
    exit 1
fi
jack_midi_dump >"$work/dump.log" 2>&1 &
pids+=($!)
jalv.gtk3 --no-menu --jack-name=zabrin -x urn:zabrin:plugin >"$work/jalv.log" 2>&1 &
pids+=($!)

status=0
if ! wait_until 100 editor_at; then
    echo "jalv-ui-test: FAIL: no 554x250 editor window in jalv's"
    xwininfo -root -tree
    cat "$work/jalv.log"
    exit 1
fi
if grep -q '^UI: *urn:zabrin:ui' "$work/jalv.log"; then
    echo "ok: jalv shows urn:zabrin:ui at $at"
else
    echo "jalv-ui-test: FAIL: jalv does not name urn:zabrin:ui as its UI"
    status=1
fi
if ! wait_until 100 has_port zabrin:midi_out || ! wait_until 50 has_port midi-monitor:input; then
    echo "jalv-ui-test: FAIL: no zabrin:midi_out or midi-monitor:input in JACK"
    jack_lsp
    cat "$work/jalv.log"
    exit 1
fi
jack_connect zabrin:midi_out midi-monitor:input || exit 1
sleep 0.5

# The upper section of note 60 lies at (244, 200) in the editor.
IFS=+ read -r _ x y <<<"$at"
"$xtest" click $((x + 244)) $((y + 200))
if wait_until 50 dumped "90 3c 7f" && wait_until 50 dumped "90 3c 00"; then
    echo "ok: the piano's middle C clicked in jalv plays 90 3c 7f, then 90 3c 00"
else
    echo "jalv-ui-test: FAIL: no 90 3c 7f and 90 3c 00 from a click on the editor's piano"
    status=1
fi
echo "--- jack_midi_dump"
grep -v overruns "$work/dump.log"
if ((status == 0)); then
    echo "jalv-ui-test: PASS"
else
    cat "$work/jalv.log"
fi
exit "$status"
