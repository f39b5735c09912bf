// The global operator new of a test program that links ReplacedNew.cpp in place of the
// standard one: it counts every allocation, and makes one fail on request by throwing
// std::bad_alloc, as an allocator out of memory does. Each program that replaces the
// allocator is a program of its own, since the replacement holds for everything it runs.
//
// Threads: any; the counts and the armed failure are atomics.
#pragma once

namespace replaced_new {

// The allocations made through operator new since the program started, failed ones among
// them.
long allocations();
// The allocations that failed on request since the program started.
long failures();
// Makes the `n`th allocation from now fail (1: the next one); 0 fails none.
void failAt(long n);
// Whether a failure asked for is still to come.
bool armed();

} // namespace replaced_new
