#!/usr/bin/env bash
# scripts/run.sh without a display must end in order on each way a person stops it: Ctrl+C in
# its terminal (SIGINT to the whole foreground process group), SIGTERM to the script, and the
# terminal closing (SIGHUP to the group). Each case starts run.sh in a process group of its
# own, as a terminal would, signals it once the host is playing, and checks that the plug-in
# was switched off, its editor closed and the plug-in closed, in that order, that the display
# stayed up to the end, and that run.sh exits 0.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(mktemp)
trap 'rm -f "$out"' EXIT

failures=0
# $1 names the case, $2 is what kill is given: "-INT group" signals the group, "-TERM script"
# the script alone.
stop_case() {
    local name=$1 signal=$2 target=$3
    # run.sh in a process group of its own, as a terminal starts a command, and with the
    # signals' default dispositions, as there: a background command of a script starts with
    # SIGINT ignored, and this script may itself run under nohup, with SIGHUP ignored.
    python3 -c 'import os, signal, sys
for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, signal.SIG_DFL)
os.setpgid(0, 0)
os.execvp(sys.argv[1], sys.argv[1:])' env -u DISPLAY "$root/scripts/run.sh" --print >"$out" 2>&1 &
    local pid=$! # run.sh's process and the leader of its group, once python3 has execed
    local i
    for i in $(seq 600); do
        grep -q -- "-- processReplacing" "$out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if ! grep -q -- "-- processReplacing" "$out"; then
        echo "$name: the host did not start:"
        cat "$out"
        kill -KILL -- "-$pid" 2>/dev/null
        wait "$pid"
        return 1
    fi
    sleep 1 # well inside the run: the audio clock and the editor are going
    if [[ "$target" == group ]]; then
        kill "$signal" -- "-$pid"
    else
        kill "$signal" "$pid"
    fi
    for i in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$name: run.sh did not stop within 60 s:"
        cat "$out"
        kill -KILL -- "-$pid" 2>/dev/null
        wait "$pid"
        return 1
    fi
    wait "$pid"
    local status=$? previous=0 line step
    for step in "-- effMainsChanged 0: switched off" "-- effEditClose: editor closed" \
        "-- effClose: plug-in closed" "-- stopped after"; do
        line=$(grep -n -F -- "$step" "$out" | head -n1 | cut -d: -f1)
        if [[ -z "$line" || "$line" -le "$previous" ]]; then
            echo "$name: \"$step\" missing or out of order:"
            cat "$out"
            return 1
        fi
        previous=$line
    done
    if grep -q "X connection" "$out"; then
        echo "$name: the display went away under the host:"
        cat "$out"
        return 1
    fi
    if ((status != 0)); then
        echo "$name: run.sh exited with $status:"
        cat "$out"
        return 1
    fi
    echo "$name: stopped in order, exit status 0"
}

stop_case "Ctrl+C (SIGINT to the process group)" -INT group || failures=$((failures + 1))
stop_case "SIGTERM to run.sh" -TERM script || failures=$((failures + 1))
stop_case "terminal closed (SIGHUP to the process group)" -HUP group || failures=$((failures + 1))
echo "cases: $((3 - failures)) passed, $failures failed"
((failures == 0))
