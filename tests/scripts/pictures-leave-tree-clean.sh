#!/usr/bin/env bash
# Making the pictures leaves the checkout as it was: the three picture scripts, run without
# --docs, must write under build/ only. Checked on this checkout (not a fresh clone, which
# would have to build everything again): git's view of the tree must not change, and no file
# outside build/, dist/ and .git/ may be written, even with the same bytes. In a clean clone
# this means a package made afterwards is not named "-dirty". The builds must exist (the
# scripts only check them).
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root" || exit 1
stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT

before=$(git status --porcelain)
sleep 0.1 # anything written from here on is newer than the stamp
touch "$stamp"
failures=0
for script in screenshot.sh screenshot-linux.sh host-screenshot.sh; do
    picture=$("scripts/$script" 2>&1 | tail -n1)
    if [[ "$picture" != build/* || ! -s "$picture" ]]; then
        echo "$script: no picture under build/ (its last line: $picture)"
        failures=$((failures + 1))
    else
        echo "$script: $picture"
    fi
done
written=$(find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o \
    ! -type d -newer "$stamp" -print)
after=$(git status --porcelain)
if [[ -n "$written" || "$before" != "$after" ]]; then
    echo "the tree changed; written outside build/:"
    echo "$written"
    diff <(echo "$before") <(echo "$after")
    failures=$((failures + 1))
else
    echo "the tree is as it was"
fi
echo "cases: $((4 - failures)) passed, $failures failed"
((failures == 0))
