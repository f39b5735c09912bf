#!/usr/bin/env bash
# The LV2 bundle in Ardour, headless, on the X display in $DISPLAY: Ardour finds the bundle
# through LV2_PATH, and its session runner (ardour7-lua) makes a session on the dummy backend
# with Zabrin's LV2 on a MIDI track, presses a key with XTest while recording, and checks
# Zabrin's Note On and note-off in Ardour and the note recorded (the session script of the
# zabrin.so test, told to load the LV2). Ardour's configuration, cache and session live in a
# fresh directory; nothing of the user's is read or written.
#
# Usage: ardour-lv2-test.sh BUNDLE_DIR XTEST_KEY_COMMAND WORK_DIR
set -uo pipefail

bundle=${1:?usage: ardour-lv2-test.sh BUNDLE_DIR XTEST_KEY_COMMAND WORK_DIR}
xtest_key=${2:?}
work=${3:?}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
session_script=$here/../x11/ardour

if ! command -v ardour7-lua >/dev/null; then
    echo "ardour-lv2-test: ardour7-lua is missing (Debian package ardour)" >&2
    exit 1
fi
if [[ -z "${DISPLAY:-}" ]]; then
    echo "ardour-lv2-test: no X display in DISPLAY" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/lv2" "$work/home/.config/ardour7/scripts" "$work/home/.cache"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share"
cp -r "$bundle" "$work/lv2/zabrin.lv2" || exit 1
# The bundle and the system's (Ardour's own plug-ins and the LV2 vocabularies); nothing of a
# user's ~/.lv2.
export LV2_PATH="$work/lv2:/usr/lib/lv2"
cp "$session_script/zabrin-capture.lua" "$XDG_CONFIG_HOME/ardour7/scripts/" || exit 1

echo "=== ardour7-lua session.lua LV2"
# 'A' (X keycode 38) plays C3, note 60 at velocity 127, in the first factory program.
timeout 240 ardour7-lua "$session_script/session.lua" "$work/session" "$xtest_key" 38 60 127 LV2 \
    >"$work/session.log" 2>&1
status=$?
cat "$work/session.log"
if ((status != 0)) || ! grep -q '^ARDOUR-TEST: PASS$' "$work/session.log"; then
    echo "ardour-lv2-test: failed (status $status); Ardour's files are in $work"
    "$xtest_key" up 38 2>/dev/null
    exit 1
fi
rm -rf "$work"
