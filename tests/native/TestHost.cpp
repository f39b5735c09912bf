/*
 * Implements the recording host: the static callback finds the live TestHost through current,
 * answer records each call and the MIDI it carries under one mutex, and process marks the calling
 * thread as inside processReplacing so answer can tell a block's events from those sent outside
 * it. With the kKeepLastCallOfBlock habit a block's events go to a side buffer that each call in
 * the block replaces, and process moves what remains into midi once the block ends. The take
 * methods swap their vector out under the lock, so each record is returned once.
 */
#include "TestHost.h"

#include "BlockMidi.h"

#include "platform/headless/HeadlessGui.h"
#include "platform/headless/HeadlessInput.h"
#include "platform/headless/HeadlessKeyboardLayout.h"
#include "vst2/ModuleEntry.h"

#include <cstdio>
#include <stdexcept>

namespace testing_host {

// The callback carries no pointer to its host, so the most recently constructed TestHost answers;
// the destructor clears this, after which the callback answers 0 and records nothing.
TestHost* TestHost::current = nullptr;

namespace {
// Per thread, so events sent from any thread other than the one inside process count as outside
// processing, even while a block runs.
thread_local bool insideProcessing = false;
} // namespace

TestHost::TestHost() {
    headless::reset();
    headless::resetGui();
    headless::resetKeyboardLayouts();
    current = this;
}

TestHost::~TestHost() {
    if (effect) {
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    }
    current = nullptr;
}

vst::AEffect* TestHost::load(bool resume) {
    effect = zabrinMain(&TestHost::callback);
    if (effect && resume) {
        dispatch(vst::effMainsChanged, 0, 1);
    }
    return effect;
}

core::PerformerEffect& TestHost::plugin() {
    return testing_plugin::performerOf(effect);
}

vst::PerformerEdition& TestHost::edition() {
    return testing_plugin::editionOf(effect);
}

// Forgets the effect after effClose, so the destructor does not close it a second time.
intptr_t TestHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    intptr_t answer = effect->dispatcher(effect, opcode, index, value, ptr, opt);
    if (opcode == vst::effClose) {
        effect = nullptr;
    }
    return answer;
}

void TestHost::process(int blocks) {
    for (int i = 0; i < blocks; ++i) {
        insideProcessing = true;
        effect->processReplacing(effect, nullptr, nullptr, 128);
        insideProcessing = false;
        // In the keep-every-call habit lastCallOfBlock stays empty, so this adds nothing.
        std::lock_guard<std::mutex> lock(mutex);
        midi.insert(midi.end(), lastCallOfBlock.begin(), lastCallOfBlock.end());
        lastCallOfBlock.clear();
    }
}

int TestHost::eventCallsOutsideProcessing() {
    std::lock_guard<std::mutex> lock(mutex);
    return callsOutsideProcessing;
}

std::vector<MidiBytes> TestHost::takeMidi() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<MidiBytes> taken;
    taken.swap(midi);
    return taken;
}

std::vector<HostCall> TestHost::takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<HostCall> taken;
    taken.swap(calls);
    return taken;
}

// Unlike takeCalls, leaves the record in place for later takes.
std::vector<HostCall> TestHost::callsWith(int32_t opcode) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<HostCall> found;
    for (const HostCall& c : calls) {
        if (c.opcode == opcode) {
            found.push_back(c);
        }
    }
    return found;
}

intptr_t VSTCALL TestHost::callback(vst::AEffect*, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt) {
    TestHost* host = current;
    if (!host) {
        return 0;
    }
    const intptr_t answer = host->answer(opcode, index, value, ptr, opt);
    // Runs after answer has released the mutex; a host that calls the plug-in back, which then
    // calls the host again, would otherwise block on the non-recursive mutex.
    if (host->reenter) {
        host->reenter(opcode);
    }
    return answer;
}

intptr_t TestHost::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back({opcode, index, value, opt});
    switch (opcode) {
    case vst::audioMasterVersion:
        return versionAnswer;
    case vst::audioMasterProcessEvents: {
        if (!insideProcessing) {
            ++callsOutsideProcessing;
        }
        const bool keepLast = insideProcessing && eventHabit == EventHabit::kKeepLastCallOfBlock;
        std::vector<MidiBytes>& kept = keepLast ? lastCallOfBlock : midi;
        if (keepLast) {
            // Each call within a block discards the previous call's events, so after the block
            // only its last call's remain.
            lastCallOfBlock.clear();
        }
        if (inspectEvents) {
            // Runs with the mutex held.
            inspectEvents(*static_cast<vst::VstEvents*>(ptr));
        }
        block_midi::forEachEvent(ptr, [&](const block_midi::Event& e) { kept.push_back(e.bytes); });
        return processEventsAnswer;
    }
    default:
        return 0;
    }
}

std::string hex(const MidiBytes& m) {
    char text[16];
    // Four two-digit fields and three spaces make 11 characters, within the 16 with the
    // terminator.
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", m[0], m[1], m[2], m[3]);
    return text;
}

std::vector<std::string> hex(const std::vector<MidiBytes>& messages) {
    std::vector<std::string> texts;
    for (const MidiBytes& m : messages) {
        texts.push_back(hex(m));
    }
    return texts;
}

} // namespace testing_host
