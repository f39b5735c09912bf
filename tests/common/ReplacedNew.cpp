/*
 * Counts and fails allocations for a test program by replacing the global operator new and delete
 * with malloc and free, with the counters kept as atomics.
 */
#include "ReplacedNew.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> countdown{0}; // allocations left before the failing one; 0: none fails
std::atomic<long> failed{0};
std::atomic<long> made{0};
} // namespace

namespace replaced_new {

long allocations() {
    return made.load();
}

long failures() {
    return failed.load();
}

void failAt(long n) {
    countdown.store(n);
}

bool armed() {
    return countdown.load() > 0;
}

} // namespace replaced_new

void* operator new(std::size_t size) {
    made.fetch_add(1, std::memory_order_relaxed);
    // fetch_sub returns the value before it, so the call that sees 1 is the one asked for: after
    // failAt(2), the first call leaves 1 and passes, and the second sees 1 and throws.
    if (countdown.load(std::memory_order_relaxed) > 0 && countdown.fetch_sub(1) == 1) {
        failed.fetch_add(1);
        throw std::bad_alloc();
    }
    // A zero-byte request still gets a distinct non-null block.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
