#!/usr/bin/env bash
# The release archives are the same, byte for byte, for the same built files: each packing
# script runs twice, a second apart (archive formats that keep a time keep it in seconds),
# and the two archives must be equal. The builds must exist (the scripts only check them).
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
keep=$(mktemp -d)
trap 'rm -rf "$keep"' EXIT

failures=0
for script in package.sh package-linux.sh; do
    first=$("$root/scripts/$script" | tail -n1) || { echo "$script failed"; failures=$((failures + 1)); continue; }
    cp "$first" "$keep/first"
    sleep 1.1
    second=$("$root/scripts/$script" | tail -n1) || { echo "$script failed"; failures=$((failures + 1)); continue; }
    if [[ "$first" != "$second" ]]; then
        echo "$script: the second run made $second, the first $first"
        failures=$((failures + 1))
    elif ! cmp "$keep/first" "$second"; then
        echo "$script: two runs made different bytes in $(basename "$second")"
        failures=$((failures + 1))
    else
        echo "$script: two runs, the same $(stat -c %s "$second") bytes: $(basename "$second")"
    fi
done
echo "cases: $((2 - failures)) passed, $failures failed"
((failures == 0))
