#include "platform/Thread.h"

#include <pthread.h>

namespace platform {

ThreadId currentThreadId() {
    // The thread's own control block: never zero, and no system call.
    return static_cast<ThreadId>(pthread_self());
}

} // namespace platform
