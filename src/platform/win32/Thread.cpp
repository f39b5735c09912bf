#include "platform/Thread.h"

#include <windows.h>

namespace platform {

ThreadId currentThreadId() {
    return static_cast<ThreadId>(GetCurrentThreadId()); // read from the thread's own block
}

} // namespace platform
