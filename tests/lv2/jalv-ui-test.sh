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

test_name=jalv-ui-test
source "$(dirname "${BASH_SOURCE[0]}")/jack-session.sh"
require_tools "jalv, jackd2, x11-utils" jackd jalv.gtk3 jack_midi_dump jack_connect jack_lsp xwininfo
prepare_work "$bundle"
trap stop_session EXIT

# The editor's window: 554 x 250 inside jalv's; its place on the screen into $at once two
# looks a moment apart agree (GTK lays its window out after mapping it).
editor_at() {
    local first
    first=$(xwininfo -root -tree 2>/dev/null | awk '/ 554x250\+/ {print $NF; exit}')
    sleep 0.3
    at=$(xwininfo -root -tree 2>/dev/null | awk '/ 554x250\+/ {print $NF; exit}')
    [[ -n "$at" && "$at" == "$first" ]]
}

start_jack zabrin-lv2-ui-test
start_midi_dump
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
connect_midi_out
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
finish "$status"
