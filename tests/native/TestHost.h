// A recording host for the native tests: answers the host callback as a DAW would and
// keeps every call, the MIDI bytes of each audioMasterProcessEvents among them. Also resets
// the headless platform, so each test starts with all keys up, a 1024 x 768 screen and the
// embedded bitmaps.
//
// Its habit with the events can be set: keep those of every call, or, as some hosts do, copy
// each call's events into a buffer that the next call of the same processing block replaces,
// so that only a block's last call counts.
//
// Threads: calls are recorded under a mutex, so an audio thread and another thread may call
// the host at once.
#pragma once

#include "PluginObject.h"
#include "vst2/VstAbi.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testing_host {

struct HostCall {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

using MidiBytes = std::array<uint8_t, 4>;

class TestHost {
public:
    TestHost();
    ~TestHost();

    // Makes a plug-in through the module entry, as a host does, and switches it on.
    vst::AEffect* load(bool resume = true);
    // The loaded plug-in's core, and the VST 2.x edition that owns it and its editor.
    core::PerformerEffect& plugin();
    vst::PerformerEdition& edition();
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void process(int blocks = 1);

    // MIDI handed to the host since the last take, in order.
    std::vector<MidiBytes> takeMidi();
    std::vector<HostCall> takeCalls();
    std::vector<HostCall> callsWith(int32_t opcode);

    // How audioMasterProcessEvents calls made during processReplacing are kept; calls made
    // outside it are always kept, and counted.
    enum class EventHabit {
        kKeepEveryCall,
        kKeepLastCallOfBlock,
    };
    EventHabit eventHabit = EventHabit::kKeepEveryCall;
    int eventCallsOutsideProcessing();

    intptr_t versionAnswer = 2400;
    intptr_t processEventsAnswer = 1;
    // Run after each call has been recorded, outside the lock: a host that calls the plug-in
    // back from inside its callback (closing the editor from audioMasterIdle, say).
    std::function<void(int32_t opcode)> reenter;
    // Run inside each audioMasterProcessEvents call, with the record the plug-in passed.
    std::function<void(const vst::VstEvents& events)> inspectEvents;

    static TestHost* current;

private:
    static intptr_t VSTCALL callback(vst::AEffect* effect, int32_t opcode, int32_t index,
                                     intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    std::mutex mutex;
    std::vector<HostCall> calls;
    std::vector<MidiBytes> midi;
    std::vector<MidiBytes> lastCallOfBlock;
    int callsOutsideProcessing = 0;
    vst::AEffect* effect = nullptr;
};

std::string hex(const MidiBytes& m);
std::vector<std::string> hex(const std::vector<MidiBytes>& messages);

} // namespace testing_host
