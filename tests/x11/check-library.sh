#!/usr/bin/env bash
# Checks a built plug-in library as a Linux host meets it: the shared libraries it needs
# must be ones every X11 desktop has (no C++ runtime, no compiler support library), and its
# dynamic symbol table must define exactly its entry points (VSTPluginMain and main for
# zabrin.so, unless others are named), so that nothing of ours clashes with a host's own
# libraries. Prints what it read, then each fault; exits 1 on any.
#
# Usage: check-library.sh LIBRARY [EXPORT...]
set -uo pipefail

library=${1:?usage: check-library.sh LIBRARY [EXPORT...]}
exports=("${@:2}")
if ((${#exports[@]} == 0)); then
    exports=(VSTPluginMain main)
fi
if [[ ! -f "$library" ]]; then
    echo "check-library: no such file: $library" >&2
    exit 2
fi

# Sonames without their version suffix: libX11.so.6 -> libX11, ld-linux-x86-64.so.2 -> ld-linux.
allowed=(libxcb libxcb-xinput libxcb-xkb libxkbcommon libxkbcommon-x11 libcairo libc libm libpthread ld-linux)

needed=$(readelf -d -W "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
defined=$(readelf --dyn-syms -W "$library" | awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $8 != "" {print $8}' |
    sed 's/@.*//' | sort)

echo "NEEDED:"
sed 's/^/  /' <<<"$needed"
echo "Defined dynamic symbols:"
sed 's/^/  /' <<<"$defined"
echo "Newest glibc symbol version asked for: $(readelf --dyn-syms -W "$library" |
    grep -o 'GLIBC_[0-9.]*' | sort -t. -k1,1 -k2,2n -k3,3n -u | tail -n1)"

faults=0
if [[ -z "$needed" ]]; then
    echo "FAULT: no NEEDED entries read (not a dynamic library?)"
    faults=1
fi
while read -r soname; do
    [[ -z "$soname" ]] && continue
    base=${soname%%.so*}
    [[ "$base" == ld-linux* ]] && base=ld-linux
    ok=0
    for name in "${allowed[@]}"; do
        [[ "$base" == "$name" ]] && ok=1
    done
    if ((!ok)); then
        echo "FAULT: needs $soname, which is not among ${allowed[*]}"
        faults=1
    fi
done <<<"$needed"

expected=$(printf '%s\n' "${exports[@]}" | sort)
if [[ "$defined" != "$expected" ]]; then
    echo "FAULT: the dynamic symbol table must define exactly ${exports[*]};" \
        "extra: $(comm -23 <(echo "$defined") <(echo "$expected") | tr '\n' ' ')" \
        "missing: $(comm -13 <(echo "$defined") <(echo "$expected") | tr '\n' ' ')"
    faults=1
fi

if ((faults)); then
    exit 1
fi
echo "check-library: $library passes"
