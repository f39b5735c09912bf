// A bounded queue of MIDI records from the plug-in's callback to the host's MIDI router: the
// audio thread pushes without waiting or allocating, one consumer thread pops. Any number of
// threads may push (a plug-in may hand events over from more than one thread); each slot
// carries a sequence number that says whether it is free for the next push or full for the
// next pop, so a push is one compare-and-swap on the shared position and no lock.
//
// Threads: push on any thread; pop on one thread at a time.
#pragma once

#include "PluginLoader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace host {

class MidiRing {
public:
    static constexpr uint32_t kCapacity = 4096; // a power of two

    MidiRing() : slots(new Slot[kCapacity]) {
        for (uint32_t i = 0; i < kCapacity; ++i) {
            slots[i].sequence.store(i, std::memory_order_relaxed);
        }
    }
    MidiRing(const MidiRing&) = delete;
    MidiRing& operator=(const MidiRing&) = delete;

    // False, and the record counted as dropped, when the ring is full.
    bool push(const MidiRecord& record) {
        uint32_t position = pushPosition.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position & (kCapacity - 1)];
            const uint32_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<int32_t>(sequence - position);
            if (lag == 0) {
                if (pushPosition.compare_exchange_weak(position, position + 1,
                                                       std::memory_order_relaxed)) {
                    slot.record = record;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            } else {
                position = pushPosition.load(std::memory_order_relaxed);
            }
        }
    }

    // False when nothing is waiting.
    bool pop(MidiRecord& record) {
        Slot& slot = slots[popPosition & (kCapacity - 1)];
        if (slot.sequence.load(std::memory_order_acquire) != popPosition + 1) {
            return false;
        }
        record = slot.record;
        slot.sequence.store(popPosition + kCapacity, std::memory_order_release);
        ++popPosition;
        return true;
    }

    uint32_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }

private:
    struct Slot {
        std::atomic<uint32_t> sequence{0};
        MidiRecord record{};
    };

    std::unique_ptr<Slot[]> slots; // made once, with the ring
    alignas(64) std::atomic<uint32_t> pushPosition{0};
    alignas(64) uint32_t popPosition = 0; // the consumer's own
    std::atomic<uint32_t> dropped{0};
};

} // namespace host
