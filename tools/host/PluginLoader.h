// Loading a VST 2.x plug-in as a host does, shared by the standalone host and the Wine
// end-to-end tests: the library and its exported `main`, a host callback that answers as a
// DAW would and records every call (the MIDI of each audioMasterProcessEvents among them),
// and the instance made through `main`.
//
// Threads: the recorder takes calls from any thread under a mutex: the plug-in calls the
// host from the audio thread (process) and from the thread that dispatches. A host that plays
// live gives it a MIDI sink instead, and the MIDI then passes without the mutex. One thread at
// a time calls process; the dispatcher belongs to the thread that created the instance.
#pragma once

#include "vst2/VstAbi.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

using PluginEntry = vst::AEffect*(VSTCALL*)(vst::HostCallback);

// The plug-in's DLL, loaded for the lifetime of this object.
class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library and finds `main`. False, with the reason in `error`, otherwise.
    bool load(const std::string& path, std::string& error);
    PluginEntry entry() const { return mainEntry; }
    void* handle() const { return module; } // the HMODULE

private:
    void* module = nullptr; // HMODULE
    PluginEntry mainEntry = nullptr;
};

struct HostCallRecord {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    bool withEffect;    // the effect argument was the instance's record (false: null)
    bool duringProcess; // made from inside processReplacing, on the audio thread
};

struct MidiRecord {
    std::array<uint8_t, 4> bytes; // status, data 1, data 2, the fourth byte
    int32_t type;                 // the event's type field: 1 for MIDI
    int32_t byteSize;             // the event's byteSize field: 24 for MIDI
    int32_t deltaFrames;          // sample offset within the block
    int64_t sampleTime;           // samples processed before the block it arrived in
    bool duringProcess;           // handed over from inside processReplacing
};

// Where a host that plays the MIDI live wants it: called on the thread that handed the
// events over (the audio thread, for this plug-in), so it must neither block nor allocate.
class MidiSink {
public:
    virtual void receive(const MidiRecord& midi) = 0;

protected:
    ~MidiSink() = default;
};

// Answers the host callback and keeps what the plug-in asked for.
class HostRecorder {
public:
    // audioMasterVersion's answer; 0 is a host without a version.
    intptr_t versionAnswer = 2400;

    // How the record keeps the events of audioMasterProcessEvents calls made inside
    // processReplacing: all of them, or, as some hosts do, those of a block's last call only
    // (each call's events replace what the block's earlier calls gave). Set before playing.
    enum class EventHabit {
        kKeepEveryCall,
        kKeepLastCallOfBlock,
    };
    EventHabit eventHabit = EventHabit::kKeepEveryCall;

    // With a sink, MIDI goes there instead of into the record, and the callback that carries
    // it takes no lock. Set before the plug-in starts processing.
    void setMidiSink(MidiSink* sink) { midiSink.store(sink, std::memory_order_release); }

    // Runs when the plug-in lets the host idle (audioMasterIdle) in the middle of a long
    // gesture in its editor, on the thread that made the call. Set before the editor opens.
    void setIdleHandler(std::function<void()> handler) { idleHandler = std::move(handler); }

    // How many times the plug-in has made this call (any opcode below 64), read on any thread.
    uint32_t callCount(int32_t opcode) const;

    std::vector<HostCallRecord> takeCalls();
    std::vector<HostCallRecord> callsWith(int32_t opcode);
    std::vector<MidiRecord> takeMidi();

    // The answer to one callback; `effect` is what the plug-in passed.
    intptr_t answer(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                    float opt);

    // Set by PluginInstance::process around each processReplacing call.
    void beginProcess(int64_t sampleTime);
    void endProcess();

private:
    std::mutex mutex;
    std::vector<HostCallRecord> calls;
    std::vector<MidiRecord> midi;
    std::vector<MidiRecord> lastCallOfBlock; // kKeepLastCallOfBlock: until the block ends
    std::atomic<uint32_t> processThread{0};  // id of the thread inside processReplacing, or 0
    std::atomic<int64_t> blockTime{0};
    std::atomic<MidiSink*> midiSink{nullptr};
    std::function<void()> idleHandler;
    static constexpr int32_t kCountedOpcodes = 64;
    std::array<std::atomic<uint32_t>, kCountedOpcodes> counts{};
};

// One instance of the plug-in, made through `main`.
class PluginInstance {
public:
    // Calls `entry` with a callback that reaches `recorder`. Null when `main` gives null.
    static std::unique_ptr<PluginInstance> create(PluginEntry entry, HostRecorder& recorder);
    ~PluginInstance(); // effClose unless close() ran

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    vst::AEffect* effect() const { return record; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    // A dispatcher request that writes text into a buffer (names, labels, display texts).
    std::string text(int32_t opcode, int32_t index = 0);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);

    // processReplacing over `frames` samples with buffers as many as the plug-in declares.
    void process(int32_t frames);
    int64_t samplesProcessed() const { return sampleTime.load(std::memory_order_relaxed); }

    // effClose, answering what the plug-in answered (0 when already closed); the record is
    // gone afterwards.
    intptr_t close();

private:
    PluginInstance(vst::AEffect* record, HostRecorder& recorder);

    vst::AEffect* record;
    HostRecorder& recorder;
    std::vector<float> buffers; // audio buffers: the inputs stay silent
    int32_t preparedFrames = 0;
    std::vector<float*> inputs;
    std::vector<float*> outputs;
    std::atomic<int64_t> sampleTime{0};
};

// The callback handed to `main`. Calls for an instance reach its recorder through the
// record's `user` field; calls made while `main` runs reach the recorder that create() names.
intptr_t VSTCALL hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                              void* ptr, float opt);

} // namespace host
