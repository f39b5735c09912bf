#include "AudioClock.h"

#include <windows.h>

#include <chrono>

namespace host {

AudioClock::AudioClock(PluginInstance& instance, double rate, int32_t frames)
    : plugin(instance), sampleRate(rate), blockSize(frames) {}

AudioClock::~AudioClock() {
    stop();
}

void AudioClock::start() {
    if (running.exchange(true)) {
        return;
    }
    thread = std::thread([this] { run(); });
}

void AudioClock::stop() {
    running.store(false);
    if (thread.joinable()) {
        thread.join();
    }
}

void AudioClock::run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(blockSize / sampleRate));
    auto next = Clock::now();
    while (running.load(std::memory_order_relaxed)) {
        plugin.process(blockSize);
        if (afterBlock) {
            afterBlock();
        }
        count.fetch_add(1, std::memory_order_relaxed);
        next += period;
        const auto now = Clock::now();
        if (now - next > 20 * period) {
            next = now; // fell far behind (a stalled machine): resume the pace, skip no blocks
        }
        // Sleep, not a wait on a kernel object (what sleep_until comes down to with this
        // runtime's threads): under Wine every such wait is a round trip to its server, one
        // per block, where Sleep stays in the process. Both count in whole milliseconds;
        // rounded to the nearest, no block starts more than half a millisecond early, and the
        // pace is that of `next`, so nothing drifts.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            next - Clock::now() + std::chrono::microseconds(500));
        if (wait.count() > 0) {
            Sleep(static_cast<DWORD>(wait.count()));
        }
    }
}

} // namespace host
