#!/usr/bin/env bash
# The library check must refuse a library that needs libstdc++ and exports a third symbol
# (and `main` missing): this runs it on such a library and passes only when it says so.
#
# Usage: check-library-rejects.sh CHECK_SCRIPT LEAKY_LIBRARY
set -uo pipefail
output=$(bash "$1" "$2")
status=$?
echo "$output"
[[ $status -eq 1 ]] || { echo "expected exit status 1, got $status"; exit 1; }
grep -q '^FAULT: needs libstdc++' <<<"$output" || { echo "libstdc++ not refused"; exit 1; }
grep -q '^FAULT: .*extra: zabrin_leaked_symbol .*missing: main' <<<"$output" ||
    { echo "the extra symbol or the missing main not reported"; exit 1; }
echo "check-library-rejects: the leaky library is refused"
