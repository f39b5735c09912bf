// Marking windows for repainting from any thread. A host may switch programs on its own
// thread (the audio thread among them), which asks the editor to repaint, and there no lock
// may be taken nor request sent: so a window's pending area is one atomic word in a table,
// merged with a compare-and-swap loop (no lock, no allocation, no X call), and the window
// thread takes it at its next round (at most a timer's period later). The table is a chain of
// blocks of slots: the first is static, and each further one is added under WindowLock when
// the blocks before it are full, and stays (readers walk the chain without a lock) until the
// library unloads.
#include "platform/Window.h"
#include "platform/x11/EditorWindows.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>

namespace {

struct Slot {
    std::atomic<uint64_t> window{0}; // the X window id; 0 for a free slot
    std::atomic<uint64_t> area{0};   // packed rectangle; 0 for none
};

struct Block {
    Slot slots[x11::kInvalidationSlots];
    std::atomic<Block*> next{nullptr};
};

Block first;

// Frees the added blocks at unload, unless a window is still open then (a host that never
// closed its editor), whose thread may still read them: those are left.
struct AddedBlocks {
    ~AddedBlocks() {
        if (x11::windowsOpen()) {
            return;
        }
        Block* b = first.next.exchange(nullptr);
        while (b) {
            Block* next = b->next.load();
            delete b;
            b = next;
        }
    }
} addedBlocks;

Slot* slotAt(int index) {
    if (index < 0) {
        return nullptr;
    }
    Block* b = &first;
    for (; b && index >= x11::kInvalidationSlots; index -= x11::kInvalidationSlots) {
        b = b->next.load(std::memory_order_acquire);
    }
    return b ? &b->slots[index] : nullptr;
}

uint64_t coordinate(int value) {
    return static_cast<uint64_t>(std::clamp(value, 0, 0xFFFF));
}

// Four 16-bit edges; an empty rectangle packs to 0, which reads as empty again.
uint64_t pack(const platform::Rect& r) {
    const uint64_t left = coordinate(r.left);
    const uint64_t top = coordinate(r.top);
    const uint64_t right = coordinate(r.right);
    const uint64_t bottom = coordinate(r.bottom);
    if (right <= left || bottom <= top) {
        return 0;
    }
    return left | (top << 16) | (right << 32) | (bottom << 48);
}

platform::Rect unpack(uint64_t p) {
    return {static_cast<int>(p & 0xFFFF), static_cast<int>((p >> 16) & 0xFFFF),
            static_cast<int>((p >> 32) & 0xFFFF), static_cast<int>((p >> 48) & 0xFFFF)};
}

uint64_t unite(uint64_t a, uint64_t b) {
    if (a == 0 || b == 0) {
        return a | b;
    }
    const platform::Rect x = unpack(a);
    const platform::Rect y = unpack(b);
    return pack({std::min(x.left, y.left), std::min(x.top, y.top), std::max(x.right, y.right),
                 std::max(x.bottom, y.bottom)});
}

void merge(Slot& slot, uint64_t area) {
    uint64_t current = slot.area.load(std::memory_order_relaxed);
    while (!slot.area.compare_exchange_weak(current, unite(current, area),
                                            std::memory_order_release, std::memory_order_relaxed)) {
    }
}

} // namespace

namespace x11 {

int claimInvalidationSlot(unsigned long window, const platform::Rect& area) {
    int base = 0;
    for (Block* b = &first;; base += kInvalidationSlots) {
        for (int i = 0; i < kInvalidationSlots; ++i) {
            uint64_t free = 0;
            if (b->slots[i].window.compare_exchange_strong(free, window,
                                                           std::memory_order_acq_rel)) {
                b->slots[i].area.store(pack(area), std::memory_order_release);
                return base + i;
            }
        }
        Block* next = b->next.load(std::memory_order_acquire);
        if (!next) {
            next = new (std::nothrow) Block;
            if (!next) {
                return -1;
            }
            b->next.store(next, std::memory_order_release); // under WindowLock: one adder
        }
        b = next;
    }
}

void releaseInvalidationSlot(int slot) {
    if (Slot* s = slotAt(slot)) {
        s->window.store(0, std::memory_order_release);
        s->area.store(0, std::memory_order_relaxed);
    }
}

platform::Rect takeInvalidArea(int slot) {
    Slot* s = slotAt(slot);
    return s ? unpack(s->area.exchange(0, std::memory_order_acquire)) : platform::Rect{};
}

void markInvalid(unsigned long window, const platform::Rect& area) {
    const uint64_t packed = pack(area);
    if (window == 0 || packed == 0) {
        return;
    }
    for (Block* b = &first; b; b = b->next.load(std::memory_order_acquire)) {
        for (Slot& slot : b->slots) {
            // A slot freed and taken by another window in between gets one needless repaint.
            if (slot.window.load(std::memory_order_acquire) == window) {
                merge(slot, packed);
            }
        }
    }
}

} // namespace x11

namespace platform {

void invalidateRect(WindowHandle window, const Rect& area, bool) {
    // The frame paints every pixel of what it repaints, so there is nothing to erase first.
    x11::markInvalid(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)), area);
}

} // namespace platform
