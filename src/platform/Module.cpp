/*
 * Holds the module handle in one atomic: stores release and loads acquire, so any thread may read
 * it.
 */
#include "platform/Module.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<ModuleHandle> handle{nullptr};
}

void setModuleHandle(ModuleHandle h) {
    handle.store(h, std::memory_order_release);
}
ModuleHandle moduleHandle() {
    return handle.load(std::memory_order_acquire);
}

} // namespace platform
