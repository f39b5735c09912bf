// The audio callback allocates nothing: the replaced global operator new counts heap
// allocations while 10,000 callbacks run with keys and mouse buttons changing and queued
// messages arriving. The host callback here is allocation-free too.
#include "PluginObject.h"
#include "ReplacedNew.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The event count the host has received, summed from every audioMasterProcessEvents call. The test
// needs it to show that the callbacks actually sent events.
std::atomic<long> messages{0};

// Answers only the version query and event delivery, and returns 0 for everything else. Each
// answer comes from a constant or an atomic add, so the host side allocates nothing while
// allocations are counted.
intptr_t VSTCALL quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) {
        return 2400;
    }
    if (opcode == vst::audioMasterProcessEvents) {
        messages.fetch_add(static_cast<vst::VstEvents*>(ptr)->numEvents);
        return 1;
    }
    return 0;
}

// Each letter key is pressed or released on every callback, and every hundredth callback also
// moves the mouse, flips the left button and queues a piano note on and off. The audio callback
// must make no heap allocation through all of this.
TEST(AllocationTest, AudioCallbacksAllocateNothing) {
    headless::reset();
    vst::AEffect* effect = zabrinMain(quietHost);
    ASSERT_NE(effect, nullptr);
    auto& plugin = testing_plugin::performerOf(effect);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effSetProgram, 0, 2, nullptr, 0.0f); // every key a note
    plugin.setParameter(core::kParamMouseOn, 1.0f);
    plugin.setProgram(2);

    const long before = replaced_new::allocations();
    for (int i = 0; i < 10000; ++i) {
        // For example, callbacks 0 to 25 press A to Z in turn, and callbacks 26 to 51 release
        // them. The keys go on alternating in blocks of 26.
        headless::setKeyDown(0x41 + i % 26, (i / 26) % 2 == 0);
        if (i % 100 == 0) {
            // The button is pressed at i = 0, 200, 400 and so on, and released at i = 100, 300 and
            // so on. The cursor steps along a diagonal as it moves.
            headless::setKeyDown(platform::kVkLeftButton, (i / 100) % 2 == 0);
            headless::setCursor(i % 500, 700 - i % 500);
            plugin.pollMouse();
            plugin.pianoNoteOn(60);
            plugin.pianoNoteOff(60);
        }
        effect->processReplacing(effect, nullptr, nullptr, 128);
    }
    const long allocations = replaced_new::allocations() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(messages.load(), 10000) << "the callbacks must have been busy";
    // Leaves the headless input with no key or button held before the effect is closed.
    for (int k = 0; k < 26; ++k) {
        headless::setKeyDown(0x41 + k, false);
    }
    headless::setKeyDown(platform::kVkLeftButton, false);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
