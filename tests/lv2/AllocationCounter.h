// Counts the heap allocations the calling thread makes between start and stop, by standing in
// for the C library's allocator (malloc and its relatives) in this test program. Only in
// builds without the sanitizers, which bring an allocator of their own.
//
// Threads: each thread counts its own allocations only.
#pragma once

#include <cstddef>

namespace lv2_test {

void startCountingAllocations();
// The allocations since start on this thread.
size_t stopCountingAllocations();

} // namespace lv2_test
