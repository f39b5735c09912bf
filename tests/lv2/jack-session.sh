# shellcheck shell=bash
# Sourced by the jalv tests: a JACK server of the test's own with the dummy backend, a plug-in
# bundle in an LV2 path of its own, jack_midi_dump on the plug-in's MIDI output, and the end of
# every process started on the way. The sourcing script sets $test_name (the prefix of its
# messages) and $work (its scratch directory), starts jalv itself, and appends the ids of what
# it starts to $pids.

pids=()

# Fails the test unless each of the tools after $1 (the Debian packages that hold them) is on
# the PATH, and unless there is an X display in DISPLAY.
require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$test_name: $tool is missing (Debian packages $packages)" >&2
            exit 1
        fi
    done
    if [[ -z "${DISPLAY:-}" ]]; then
        echo "$test_name: no X display in DISPLAY" >&2
        exit 1
    fi
}

# A fresh $work with the bundle in $1 as the only plug-in besides the system's, and a home of
# its own so that jalv reads and writes no settings of the user's.
prepare_work() {
    rm -rf "$work"
    mkdir -p "$work/lv2" "$work/home"
    ln -s "$1" "$work/lv2/zabrin.lv2"
    export HOME="$work/home" LV2_PATH="$work/lv2:/usr/lib/lv2"
}

# Ends every process in $pids and waits for each.
stop_session() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
}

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

# Starts jackd under the server name $1 with the dummy backend and waits until it answers.
# A fixed server name: JACK keeps a few server slots in shared memory and takes back a stale
# one only under the same name, so a name per run would use them all up.
start_jack() {
    export JACK_DEFAULT_SERVER="$1" JACK_NO_AUDIO_RESERVATION=1
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    if ! wait_until 100 jack_lsp >/dev/null 2>&1; then
        echo "$test_name: FAIL: the JACK server did not start"
        cat "$work/jackd.log"
        exit 1
    fi
}

# jack_midi_dump's output into $work/dump.log.
start_midi_dump() {
    jack_midi_dump >"$work/dump.log" 2>&1 &
    pids+=($!)
}

# Waits for jalv's MIDI output and the dump's input, and connects the one to the other.
connect_midi_out() {
    if ! wait_until 100 has_port zabrin:midi_out || ! wait_until 50 has_port midi-monitor:input; then
        echo "$test_name: FAIL: no zabrin:midi_out or midi-monitor:input in JACK"
        jack_lsp
        cat "$work/jalv.log"
        exit 1
    fi
    jack_connect zabrin:midi_out midi-monitor:input || exit 1
}

# Shows the MIDI dumped, then PASS for a status of 0 or jalv's log for any other, and exits
# with the status in $1.
finish() {
    echo "--- jack_midi_dump"
    grep -v overruns "$work/dump.log"
    if (($1 == 0)); then
        echo "$test_name: PASS"
    else
        cat "$work/jalv.log"
    fi
    exit "$1"
}
