// The calling thread's identity, as the system knows it. Reading it makes no system call
// and allocates nothing, on any thread, the first time included: the audio thread may ask.
// (The C++ library's thread ids do not promise that: a statically linked MinGW runtime makes
// a record and duplicates a handle for each thread it first sees, and never gives them back.)
#pragma once

#include <cstdint>

namespace platform {

using ThreadId = uintptr_t; // 0 is no thread

ThreadId currentThreadId();

} // namespace platform
