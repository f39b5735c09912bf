/*
 * Defines malloc and its relatives in the executable in place of the C library's, and each one
 * forwards to glibc's __libc_ entry points. startCountingAllocations zeroes the thread's count and
 * raises its flag, each call made while the flag is up adds one, and stopCountingAllocations
 * lowers the flag and returns the total.
 */
#include "AllocationCounter.h"

#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
// The executable's own thread-local storage: reading it allocates nothing.
thread_local bool counting = false;
thread_local size_t allocations = 0;

// Calls outside a start/stop pair go uncounted.
void count() {
    if (counting) {
        ++allocations;
    }
}
} // namespace

extern "C" {

void* malloc(size_t size) {
    count();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}

void* realloc(void* pointer, size_t size) {
    count();
    return __libc_realloc(pointer, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** pointer, size_t alignment, size_t size) {
    count();
    *pointer = __libc_memalign(alignment, size);
    // Any null from __libc_memalign is reported as ENOMEM, and *pointer is left null in that case.
    return *pointer ? 0 : 12; // ENOMEM
}

} // extern "C"

namespace lv2_test {

void startCountingAllocations() {
    allocations = 0;
    counting = true;
}

size_t stopCountingAllocations() {
    counting = false;
    return allocations;
}

} // namespace lv2_test
