#!/usr/bin/env bash
# zabrin.so in Ardour, headless, on the X display in $DISPLAY: Ardour's LinuxVST scanner
# indexes the library in a plug-in folder of the test's own, then Ardour's session runner
# (ardour7-lua) makes a session on the dummy backend with Zabrin on a MIDI track, presses a key
# with XTest while recording, and checks Zabrin's Note On and note-off in Ardour (session.lua).
# Ardour's configuration, cache and session live in a fresh directory; nothing of the user's
# is read or written.
#
# Usage: ardour-test.sh ZABRIN_SO XTEST_KEY_COMMAND WORK_DIR
set -uo pipefail

library=${1:?usage: ardour-test.sh ZABRIN_SO XTEST_KEY_COMMAND WORK_DIR}
xtest_key=${2:?}
work=${3:?}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

for tool in ardour7-lua /usr/lib/ardour7/ardour-vst-scanner; do
    if ! command -v "$tool" >/dev/null; then
        echo "ardour-test: $tool is missing (Debian package ardour)" >&2
        exit 1
    fi
done
if [[ -z "${DISPLAY:-}" ]]; then
    echo "ardour-test: no X display in DISPLAY" >&2
    exit 1
fi

rm -rf "$work"
mkdir -p "$work/lxvst" "$work/home/.config/ardour7/scripts" "$work/home/.cache"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share"
unset LXVST_PATH VST_PATH

cp "$library" "$work/lxvst/zabrin.so" || exit 1
# Ardour takes a cached scan as stale unless the cache file is newer than the library, and the
# scanner stores its time in whole seconds: a library copied in the same second would look
# newer than its own scan.
touch -d "@$(($(date +%s) - 60))" "$work/lxvst/zabrin.so"
cp "$here/ardour/zabrin-capture.lua" "$XDG_CONFIG_HOME/ardour7/scripts/" || exit 1
cat >"$XDG_CONFIG_HOME/ardour7/config" <<CONFIG
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="use-lxvst" value="1"/>
    <Option name="plugin-path-lxvst" value="$work/lxvst"/>
  </Config>
</Ardour>
CONFIG

# The scan: Ardour runs this program on every new library and keeps what it learns in its
# cache; a session finds plug-ins in that cache.
echo "=== ardour-vst-scanner"
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f "$work/lxvst/zabrin.so"
scan_status=$?
if ((scan_status != 0)); then
    echo "ARDOUR-TEST: FAIL: the scanner ended with status $scan_status"
    exit 1
fi

echo "=== ardour7-lua session.lua"
# 'A' (X keycode 38) plays C3, note 60 at velocity 127, in the first factory program.
timeout 240 ardour7-lua "$here/ardour/session.lua" "$work/session" "$xtest_key" 38 60 127 \
    >"$work/session.log" 2>&1
status=$?
cat "$work/session.log"
# An error in the script or a crash may still end with status 0; the verdict is the last line.
if ((status != 0)) || ! grep -q '^ARDOUR-TEST: PASS$' "$work/session.log"; then
    echo "ardour-test: failed (status $status); Ardour's files are in $work"
    # Whatever the key command left down must come up again.
    "$xtest_key" up 38 2>/dev/null
    exit 1
fi
rm -rf "$work"
