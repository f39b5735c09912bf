#include "lv2/Gestures.h"

// GCC warns that ThreadSanitizer does not model fences. Everything they order here is an
// atomic, in which it has no race to find either way.
#if defined(__SANITIZE_THREAD__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wtsan"
#endif

namespace lv2 {

namespace {

bool isParameter(int32_t index) {
    return index >= 0 && index < core::kNumParams;
}

} // namespace

void Gestures::begin(int32_t index) {
    if (!isParameter(index)) {
        return;
    }
    begins[index].fetch_add(1, std::memory_order_relaxed);
    // Orders the count before the values the gesture goes on to set (relaxed stores of the
    // parameter groups): a reader that sees one of them and then fences sees the count.
    std::atomic_thread_fence(std::memory_order_release);
}

void Gestures::end(int32_t index) {
    if (isParameter(index)) {
        // After the gesture's values: a reader that sees the count sees them.
        ends[index].fetch_add(1, std::memory_order_release);
    }
}

uint32_t Gestures::ended(int32_t index) const {
    return isParameter(index) ? ends[index].load(std::memory_order_acquire) : 0;
}

uint32_t Gestures::begun(int32_t index) const {
    if (!isParameter(index)) {
        return 0;
    }
    // Pairs with begin's fence through the value the caller has just read.
    std::atomic_thread_fence(std::memory_order_acquire);
    return begins[index].load(std::memory_order_relaxed);
}

void Gestures::disown(const void* ui) {
    const void* expected = ui;
    owner.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

} // namespace lv2
