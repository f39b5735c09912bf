#!/usr/bin/env bash
# Ctrl+C in the terminal reaches the host under Wine as SIGINT, which Wine turns into the
# console's Ctrl+C event. The host must then end as it does when its window is closed: the
# plug-in switched off, the editor closed, the plug-in closed, in that order, and exit 0.
# $1 is zabrin-host.exe; Wine's prefix and the display come from the environment.
set -u
host=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT

wine "$host" --print >"$out" 2>&1 &
pid=$!
for _ in $(seq 300); do
    grep -q -- "-- processReplacing" "$out" && break
    sleep 0.1
done
if ! grep -q -- "-- processReplacing" "$out"; then
    echo "the host did not start:"
    cat "$out"
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi

kill -INT "$pid"
for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the host did not stop on SIGINT:"
    cat "$out"
    kill -KILL "$pid"
    exit 1
fi
wait "$pid"
status=$?
cat "$out"

previous=0
for step in "-- effMainsChanged 0: switched off" "-- effEditClose: editor closed" \
    "-- effClose: plug-in closed" "-- stopped after"; do
    line=$(grep -n -F -- "$step" "$out" | head -n1 | cut -d: -f1)
    if [[ -z "$line" || "$line" -le "$previous" ]]; then
        echo "FAILED: \"$step\" missing or out of order"
        exit 1
    fi
    previous=$line
done
if ((status != 0)); then
    echo "FAILED: exit status $status"
    exit 1
fi
echo "stopped in order on SIGINT"
