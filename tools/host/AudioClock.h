// The host's audio clock: a thread of its own that calls processReplacing once per block,
// at the pace a sound card would (block size / sample rate seconds apart).
//
// Threads: start and stop on the thread that owns the clock; the plug-in's processReplacing
// runs on the clock's thread only.
#pragma once

#include "PluginLoader.h"

#include <atomic>
#include <functional>
#include <thread>

namespace host {

class AudioClock {
public:
    AudioClock(PluginInstance& plugin, double sampleRate, int32_t blockSize);
    ~AudioClock();
    AudioClock(const AudioClock&) = delete;
    AudioClock& operator=(const AudioClock&) = delete;

    // Runs on the clock's thread after every processReplacing (the MIDI router's wake). Set
    // before start.
    void setAfterBlock(std::function<void()> action) { afterBlock = std::move(action); }

    void start();
    void stop(); // returns after the last processReplacing has returned

    int64_t blocks() const { return count.load(std::memory_order_relaxed); }

private:
    void run();

    PluginInstance& plugin;
    double sampleRate;
    int32_t blockSize;
    std::atomic<bool> running{false};
    std::atomic<int64_t> count{0};
    std::function<void()> afterBlock;
    std::thread thread;
};

} // namespace host
