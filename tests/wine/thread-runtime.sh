#!/usr/bin/env bash
# The DLL carries its own copy of the POSIX threads runtime (it is linked statically), and
# FreeLibrary gives back nothing that runtime keeps per thread: a thread id, a thread-local
# variable, a once flag or a condition variable costs the host's process a TLS slot and a
# thread handle per thread per load, until a long session runs out of TLS and the host dies.
# So the plug-in's own code may ask that runtime for mutexes (made and destroyed with their
# owners) and a yield, and for nothing else; thread identity comes from the platform layer.
# A new need must first pass the load/editor/unload cycles of UnloadCyclesTest under Wine,
# and then be added here.
#
# $1 is the MinGW nm; the rest are the static libraries and objects linked into the DLL.
set -u
nm=$1
shift

allowed='^(pthread_mutex_(init|lock|trylock|unlock|destroy)|sched_yield)$'
# What reaches the runtime's per-thread records: its entry points, thread-local variables
# (emulated TLS on MinGW), std::thread, call_once, condition variables and the guards of
# function-local statics.
runtime='^(pthread_|sem_|__emutls_|__gthr|__cxa_guard_|__cxa_thread_atexit|_ZSt9call_once|_ZSt15__once_callable|_ZSt11__once_call|__once_proxy|_ZNSt6thread|_ZNSt18condition_variable|_ZNSt3_V222condition_variable_any)'

found=0
for file in "$@"; do
    if [[ ! -e "$file" ]]; then
        echo "missing: $file"
        exit 1
    fi
    while read -r symbol; do
        if [[ "$symbol" =~ $runtime && ! "$symbol" =~ $allowed ]]; then
            echo "$(basename "$file") uses $symbol"
            found=1
        fi
    done < <("$nm" --undefined-only --format=just-symbols "$file" 2>/dev/null | sort -u)
done
if ((found)); then
    echo "the DLL's code asks the threads runtime for more than mutexes"
    exit 1
fi
echo "the DLL's code asks the threads runtime for mutexes and a yield only"
