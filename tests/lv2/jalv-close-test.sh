#!/usr/bin/env bash
# Debian's jalv.gtk3 (embedding our editor through suil) on a JACK server of the test's own
# with the dummy backend, closed while the user holds a knob: the hand presses on the editor's
# sensitivity knob and turns it, then jalv's window is closed (WM_DELETE_WINDOW, as a window
# manager's close asks it), once straight away and once after the window was unmapped (as a
# minimise does), and only then does the hand let go. jalv must exit promptly each time; the
# time from the close to its exit is printed.
#
# Usage: jalv-close-test.sh BUNDLE_DIR XTEST_COMMAND WORK_DIR
set -uo pipefail

bundle=$(cd "${1:?usage: jalv-close-test.sh BUNDLE_DIR XTEST_COMMAND WORK_DIR}" && pwd) || exit 1
xtest=${2:?}
work=${3:?}

test_name="jalv-close-test"
source "$(dirname "${BASH_SOURCE[0]}")/jack-session.sh"
require_tools "jalv, jackd2, x11-utils" jackd jalv.gtk3 jack_lsp xwininfo
prepare_work "$bundle"
trap 'stop_session; "$xtest" release' EXIT

# jalv's exit is waited for this long: one held by the user's hand never comes, and a prompt
# one comes in tens of milliseconds (printed). The bound guards against a hang and leaves room
# for a machine busy with other builds.
bound_ms=10000

# The editor's window: 554 x 250 inside jalv's; its id and place into $editor and $at once
# two looks a moment apart agree (GTK lays its window out after mapping it).
editor_at() {
    local first now
    first=$(xwininfo -root -tree 2>/dev/null | awk '/ 554x250\+/ {print $1 " " $NF; exit}')
    sleep 0.3
    now=$(xwininfo -root -tree 2>/dev/null | awk '/ 554x250\+/ {print $1 " " $NF; exit}')
    [[ -n "$now" && "$now" == "$first" ]] || return 1
    read -r editor at <<<"$now"
}
ended() { [[ ! -e /proc/$1 || $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) == Z ]]; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# One run: jalv shows the editor, the hand holds the knob, then "$1" (close, or unmap then
# close) happens and jalv's exit is timed.
close_during_a_drag() {
    local how=$1 jalv x y from took
    jalv.gtk3 --no-menu --jack-name=zabrin -x urn:zabrin:plugin >"$work/jalv-$how.log" 2>&1 &
    jalv=$!
    pids+=("$jalv")
    if ! wait_until 100 editor_at; then
        echo "$test_name: FAIL: no 554x250 editor window in jalv's ($how)"
        cat "$work/jalv-$how.log"
        return 1
    fi
    sleep 0.5
    # The sensitivity knob's centre lies at (474, 64) in the editor; the hand turns it.
    IFS=+ read -r _ x y <<<"$at"
    "$xtest" press $((x + 474)) $((y + 64))
    sleep 0.1
    "$xtest" move $((x + 500)) $((y + 40))
    sleep 0.1
    "$xtest" move $((x + 520)) $((y + 20))
    sleep 0.3
    if ! "$xtest" grabbed; then
        echo "$test_name: FAIL: the press on the knob holds no pointer grab ($how)"
        "$xtest" release
        return 1
    fi
    if [[ $how == unmap ]]; then
        "$xtest" unmap "$editor"
        sleep 0.5
    fi
    from=$(now_ms)
    "$xtest" close "$editor"
    for ((i = 0; i < bound_ms / 10; i++)); do
        ended "$jalv" && break
        sleep 0.01
    done
    took=$(($(now_ms) - from))
    "$xtest" release
    if ! ended "$jalv"; then
        echo "$test_name: FAIL: jalv still runs ${bound_ms} ms after its window was closed" \
            "during a drag ($how)"
        cat "$work/jalv-$how.log"
        # A jalv held by the editor ignores SIGTERM's request to quit as it ignored the close.
        kill -KILL "$jalv"
        wait "$jalv" 2>/dev/null
        return 1
    fi
    wait "$jalv"
    echo "ok: jalv exited (status $?) ${took} ms after its window was closed during a drag" \
        "($([[ $how == unmap ]] && echo "unmapped first" || echo "closed straight away"))"
}

start_jack zabrin-lv2-close-test
status=0
close_during_a_drag close || status=1
close_during_a_drag unmap || status=1
if ((status == 0)); then
    echo "$test_name: PASS"
fi
exit "$status"
