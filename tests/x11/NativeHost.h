// A Linux host of our own for zabrin.so, as a DAW loads a LinuxVST: the library opened with
// dlopen, the instance made through its exported entry, a host callback that answers what
// hosts answer (interface version 2400, sample rate, block size, time) and keeps every call
// and every MIDI event, and an audio thread that calls processReplacing block after block.
//
// Threads: the test's thread loads, makes instances and dispatches; the AudioThread calls
// processReplacing; the plug-in calls the host from both, and from threads of its own, so the
// record is kept under a mutex.
#pragma once

#include "vst2/VstAbi.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace x11_test {

using Bytes = std::array<uint8_t, 4>;
using Entry = vst::AEffect* (*)(vst::HostCallback);

constexpr float kSampleRate = 48000.0f;
constexpr int32_t kBlockSize = 256;

// The plug-in library. It stays in the process, as a host keeps a plug-in's library while
// its session is open, until close() unloads it.
class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary() = default;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // dlopen and dlsym of both entries; false with dlerror's text in `error` otherwise.
    bool open(const std::string& path, std::string& error);
    // dlclose; true when the library has really left the process.
    bool close();
    // The library at `path` is in the process now.
    static bool isLoaded(const std::string& path);

    Entry vstPluginMain() const { return pluginMain; }
    Entry legacyMain() const { return mainEntry; }

private:
    std::string path;
    void* handle = nullptr;
    Entry pluginMain = nullptr;
    Entry mainEntry = nullptr;
};

struct HostCall {
    int32_t opcode;
    intptr_t value;
    bool withEffect; // the effect argument was the instance's record
};

struct MidiEvent {
    Bytes bytes;
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    bool onAudioThread; // handed over from inside processReplacing on the audio thread
};

// The host side of one instance: answers its calls and keeps what it sent.
class HostRecord {
public:
    intptr_t versionAnswer = 2400;
    // Keep only the events of the last audioMasterProcessEvents call of each processing
    // block, as some hosts do (a block's later call replaces what its earlier calls gave);
    // they arrive when the block ends. Set before playing.
    bool keepLastCallOfBlock = false;

    std::vector<HostCall> takeCalls();
    std::vector<MidiEvent> takeMidi();
    // Waits until `count` MIDI events have arrived since the last take, or `timeout` passed;
    // returns what arrived in either case.
    std::vector<MidiEvent> waitForMidi(size_t count, std::chrono::milliseconds timeout);

    intptr_t answer(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                    float opt);

    // Set by the audio thread around processReplacing.
    void enterProcess();
    void leaveProcess();

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<HostCall> calls;
    std::vector<MidiEvent> midi;
    std::vector<MidiEvent> lastCallOfBlock;
    std::atomic<std::thread::id> processThread{};
    std::atomic<int64_t> samplePosition{0};
    std::array<double, 16> timeRecord{}; // sample position, sample rate, then nothing valid
};

// One instance, made through an entry with a callback that reaches `host`.
class PluginInstance {
public:
    static std::unique_ptr<PluginInstance> create(Entry entry, HostRecord& host);
    ~PluginInstance(); // effClose unless close() ran
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vst::AEffect* effect() const { return record; }
    HostRecord& host() const { return hostRecord; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    // effOpen, sample rate, block size and effMainsChanged 1, as a host prepares to play.
    void switchOn();
    void process(int32_t frames); // on the calling thread, as the audio thread does
    intptr_t close();

private:
    PluginInstance(vst::AEffect* effect, HostRecord& host) : record(effect), hostRecord(host) {}

    vst::AEffect* record;
    HostRecord& hostRecord;
};

// The host's audio thread: processReplacing on each instance, a block at a time at the pace
// of the sample rate, until stopped.
class AudioThread {
public:
    explicit AudioThread(std::vector<PluginInstance*> instances);
    // Runs `block` once per block's worth of time instead, for hosts of another kind.
    explicit AudioThread(std::function<void()> block);
    ~AudioThread(); // stops
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void stop();
    uint64_t blocks() const { return count.load(std::memory_order_acquire); }

private:
    std::atomic<bool> running{true};
    std::atomic<uint64_t> count{0};
    std::thread thread;
};

// Threads of this process now (/proc/self/task).
int threadCount();

} // namespace x11_test
