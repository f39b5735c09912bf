// The ring of stamped key changes: one writer, readers that each keep their own place. Each
// slot carries the number of the change it holds (a sequence lock per slot): a reader takes
// a slot's fields only if that number is the one it wants both before and after reading
// them, so a slot that the writer reuses under it counts as missed, never as a torn change.
// The slot's fields are read and written with sequentially consistent accesses, not relaxed
// ones behind fences: the same guarantee, and one that ThreadSanitizer checks.
#include "platform/KeyChanges.h"

#include <atomic>

namespace platform {

namespace {

constexpr uint64_t kMask = kKeyChangeRingSize - 1;
static_assert((kKeyChangeRingSize & kMask) == 0, "the ring's size is a power of two");

struct Slot {
    // 0 while empty or being written, otherwise the change's number plus one.
    std::atomic<uint64_t> sequence{0};
    std::atomic<int64_t> time{0};
    std::atomic<int32_t> code{0}; // the virtual key, negated for a release
};

Slot slots[kKeyChangeRingSize];
std::atomic<uint64_t> written{0};

} // namespace

void publishKeyChange(const KeyChange& change) {
    const uint64_t number = written.load(std::memory_order_relaxed);
    Slot& slot = slots[number & kMask];
    slot.sequence.store(0);
    slot.time.store(change.time);
    // A key code is never 0, so the sign carries the direction.
    slot.code.store(change.down ? change.virtualKey : -change.virtualKey);
    slot.sequence.store(number + 1);
    written.store(number + 1, std::memory_order_release);
}

KeyChangeReader::KeyChangeReader() : position(written.load(std::memory_order_acquire)) {}

bool KeyChangeReader::peek(KeyChange& change) {
    for (;;) {
        const uint64_t end = written.load(std::memory_order_acquire);
        if (position >= end) {
            return false;
        }
        if (end - position > kKeyChangeRingSize) {
            missed = true;
            position = end - kKeyChangeRingSize;
        }
        const Slot& slot = slots[position & kMask];
        if (slot.sequence.load() == position + 1) {
            const int64_t time = slot.time.load();
            const int32_t code = slot.code.load();
            if (slot.sequence.load() == position + 1) {
                change.time = time;
                change.virtualKey = code < 0 ? -code : code;
                change.down = code > 0;
                return true;
            }
        }
        // Overwritten while being read: the writer is a lap ahead.
        missed = true;
        position = written.load(std::memory_order_acquire) - kKeyChangeRingSize + 1;
    }
}

void KeyChangeReader::pop() {
    if (position < written.load(std::memory_order_acquire)) {
        ++position;
    }
}

void KeyChangeReader::skipAll() {
    position = written.load(std::memory_order_acquire);
}

bool KeyChangeReader::missedSome() {
    const bool was = missed;
    missed = false;
    return was;
}

} // namespace platform
