#include "platform/KeyChanges.h"

#include <time.h>

namespace platform {

int64_t monotonicNanoseconds() {
    // Served from the vDSO on Linux: no kernel entry.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace platform
