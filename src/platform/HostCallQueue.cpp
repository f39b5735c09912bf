#include "platform/HostCallQueue.h"

#include "platform/EventLoop.h"

#include <algorithm>
#include <new>
#include <vector>

namespace platform {

namespace {

// The open queues, for the window thread's stale deliveries. A plain pointer made by the
// first queue and freed with the last, so that no static destructor runs at unload.
std::mutex registryMutex;
std::vector<std::weak_ptr<HostCallQueue>>* registry = nullptr;

void enrol(const std::shared_ptr<HostCallQueue>& queue) {
    const std::lock_guard<std::mutex> lock(registryMutex);
    if (!registry) {
        registry = new std::vector<std::weak_ptr<HostCallQueue>>;
    }
    registry->push_back(queue);
}

} // namespace

HostCallQueue::HostCallQueue(Deliver deliverCall, void* owner)
    : deliverCall(deliverCall), owner(owner) {}

std::shared_ptr<HostCallQueue> HostCallQueue::create(Deliver deliverCall, void* owner) {
    std::shared_ptr<HostCallQueue> made(new HostCallQueue(deliverCall, owner));
    enrol(made);
    return made;
}

HostCallQueue::~HostCallQueue() {
    const std::lock_guard<std::mutex> lock(registryMutex);
    if (!registry) {
        return;
    }
    registry->erase(
        std::remove_if(registry->begin(), registry->end(),
                       [](const std::weak_ptr<HostCallQueue>& q) { return q.expired(); }),
        registry->end());
    if (registry->empty()) {
        delete registry;
        registry = nullptr;
    }
}

bool HostCallQueue::record(const HostCall& call) {
    if (closed.load(std::memory_order_acquire)) {
        return false;
    }
    try {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({call, milliseconds()});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void HostCallQueue::deliver() {
    // The host may drop the last owner's reference from inside a call: this one keeps the
    // queue until the loop is done.
    const std::shared_ptr<HostCallQueue> self = shared_from_this();
    if (delivering.exchange(true, std::memory_order_acquire)) {
        return; // another thread delivers, in order
    }
    deliverer.store(currentThreadId(), std::memory_order_relaxed);
    for (;;) {
        HostCall next{};
        void* to = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (calls.empty() || closed.load(std::memory_order_acquire)) {
                break;
            }
            next = calls.front().call;
            calls.pop_front();
            to = owner;
        }
        deliverCall(to, next); // no lock of ours held
    }
    deliverer.store(0, std::memory_order_relaxed);
    delivering.store(false, std::memory_order_release);
}

void HostCallQueue::close() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        closed.store(true, std::memory_order_release);
        calls.clear();
        owner = nullptr;
    }
    // A call being made on another thread (the window thread's, for a host that never idles)
    // still uses the owner: it is let finish. On the delivering thread itself (a host that
    // deletes the owner from inside a call) the loop stops at its next look.
    while (delivering.load(std::memory_order_acquire) &&
           deliverer.load(std::memory_order_relaxed) != currentThreadId()) {
        sleepMilliseconds(1);
    }
}

bool HostCallQueue::empty() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return calls.empty();
}

void HostCallQueue::deliverStale() {
    const int64_t now = milliseconds();
    // Taken under the registry's mutex, and let go (perhaps the last reference, whose
    // destructor takes that mutex) after it.
    std::vector<std::shared_ptr<HostCallQueue>> open;
    {
        const std::lock_guard<std::mutex> lock(registryMutex);
        if (!registry) {
            return;
        }
        for (const std::weak_ptr<HostCallQueue>& weak : *registry) {
            if (std::shared_ptr<HostCallQueue> queue = weak.lock()) {
                open.push_back(std::move(queue));
            }
        }
    }
    for (const std::shared_ptr<HostCallQueue>& queue : open) {
        bool due = false;
        {
            const std::lock_guard<std::mutex> lock(queue->mutex);
            due = !queue->idled.load(std::memory_order_relaxed) && !queue->calls.empty() &&
                  now - queue->calls.front().at >= kStaleMilliseconds;
        }
        if (due) {
            queue->deliver();
        }
    }
}

} // namespace platform
