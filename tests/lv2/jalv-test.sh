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

test_name=jalv-test
source "$(dirname "${BASH_SOURCE[0]}")/jack-session.sh"
require_tools "jalv, jackd2" jackd jalv jack_midi_dump jack_connect jack_lsp
prepare_work "$bundle"
trap '"$xtest_key" up 38 2>/dev/null; stop_session' EXIT

start_jack zabrin-lv2-test
start_midi_dump

# Console jalv quits when its standard input closes: a pipe held open by a process of ours.
sleep 3600 | jalv -n zabrin -x urn:zabrin:plugin >"$work/jalv.log" 2>&1 &
pids+=($!)
pids+=($(jobs -p | tail -n 2))

connect_midi_out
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
finish "$status"
