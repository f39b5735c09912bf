#include "platform/KeyChanges.h"

#include <windows.h>

namespace platform {

namespace {

// The counter's frequency is fixed at boot; asked once, when the library loads.
int64_t counterFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

const int64_t kFrequency = counterFrequency();

} // namespace

int64_t monotonicNanoseconds() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const int64_t ticks = counter.QuadPart;
    // Whole seconds and the rest apart: ticks * 1e9 would overflow after a few days.
    return ticks / kFrequency * 1'000'000'000 + ticks % kFrequency * 1'000'000'000 / kFrequency;
}

} // namespace platform
