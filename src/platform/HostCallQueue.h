// The editor's calls to its host, kept in order for the host's own interface thread. Where
// the platform runs the editor's windows on a thread of its own (X11), a click handled there
// must not call the host: hosts update their widgets in those callbacks, and many guard every
// plug-in call with a lock of their own, which meets ours. So the editor records each call
// (a value the user changed, a gesture begun or ended, a display to update) and the host's
// thread takes them at its next idle, in the order recorded, with no lock of ours held. A host
// that never idles gets them from the window thread, once they have waited longer than any
// idling host would let them, also with no lock of ours held.
//
// A queue is shared (std::shared_ptr) between its owner and a delivery in progress, so that a
// host may delete the owner from inside a call it is given; closed, it delivers nothing more.
//
// Threads: record on any thread; deliver on the host's interface thread, and deliverStale on
// the window thread; one delivery at a time per queue, the others give way.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/Thread.h"

namespace platform {

struct HostCall {
    int32_t what;  // the owner's own code for the call
    int32_t index; // the parameter
    float value;
};

class HostCallQueue : public std::enable_shared_from_this<HostCallQueue> {
public:
    // `deliverCall` makes one call on the host for `owner`.
    using Deliver = void (*)(void* owner, const HostCall& call);
    static std::shared_ptr<HostCallQueue> create(Deliver deliverCall, void* owner);
    ~HostCallQueue();
    HostCallQueue(const HostCallQueue&) = delete;
    HostCallQueue& operator=(const HostCallQueue&) = delete;

    // Keeps `call` for the host; false when out of memory (the call is lost).
    bool record(const HostCall& call);
    // Makes the calls recorded so far, oldest first, unless another thread is at it.
    void deliver();
    // Nothing more is delivered, and the owner is forgotten; a delivery on another thread is
    // waited for.
    void close();
    bool empty() const;
    bool isClosed() const { return closed.load(std::memory_order_acquire); }
    // The host has idled the editor: from now on only its idle (and the editor's open and
    // close) deliver, never the window thread.
    void hostIdles() { idled.store(true, std::memory_order_relaxed); }

    // Where the host never idles: the window thread delivers the calls of every open queue
    // whose host has not idled yet, once they have waited longer than kStaleMilliseconds.
    static void deliverStale();
    static constexpr int64_t kStaleMilliseconds = 250;

private:
    HostCallQueue(Deliver deliverCall, void* owner);

    struct Kept {
        HostCall call;
        int64_t at; // when recorded (platform::milliseconds)
    };

    const Deliver deliverCall;
    void* owner;
    mutable std::mutex mutex; // the calls and the owner; never held while calling out
    std::deque<Kept> calls;
    std::atomic<bool> delivering{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> idled{false};
    std::atomic<ThreadId> deliverer{0}; // the delivering thread (currentThreadId), 0 when none
};

} // namespace platform
