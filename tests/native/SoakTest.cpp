// A long session under a busy host: a million audio callbacks with random keys and mouse
// buttons, while a user-interface thread plays the on-screen piano, learns keys, polls the
// mouse and switches programs, and an automation thread moves parameters. At the end, with
// every key and button up: no malformed message reached the host, every Note On was
// answered, every assignment is one that was set, and the heap did not grow.
#include "BlockMidi.h"
#include "PluginObject.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

namespace {

// Net Note On count per note number: a Note On whose second data byte is nonzero adds one, one
// whose second data byte is zero subtracts one, so a positive count at the end is a note left
// sounding. These globals outlive the test, hence the reset before the plug-in is made.
std::atomic<int> sounding[128];
// Bumped from whichever thread calls the host, the audio loop or the interface thread, so both
// counters are atomic.
std::atomic<long> malformed{0};
std::atomic<long> delivered{0};

intptr_t VSTCALL soakHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) {
        return 2400;
    }
    if (opcode != vst::audioMasterProcessEvents) {
        return 0;
    }
    // An event passes only with one of the four status bytes, both data bytes below 128 and a zero
    // fourth byte; a malformed one still counts as delivered.
    block_midi::forEachEvent(ptr, [](const block_midi::Event& e) {
        const uint8_t status = e.bytes[0];
        const int data1 = e.bytes[1];
        const int data2 = e.bytes[2];
        const bool known = status == 0x90 || status == 0xB0 || status == 0xD0 || status == 0xE0;
        if (!known || data1 > 127 || data2 > 127 || e.bytes[3] != 0) {
            malformed.fetch_add(1);
        } else if (status == 0x90) {
            // data1 is at most 127 on this branch, so the index stays inside sounding.
            sounding[data1].fetch_add(data2 != 0 ? 1 : -1);
        }
        delivered.fetch_add(1);
    });
    return 1;
}

// Key codes the audio loop presses and releases at random; the final loop raises each of them, so
// no key pressed during the run is left down.
constexpr int kLetters[] = {0x41, 0x53, 0x44, 0x46, 0x47, 0x48, 0x4A, 0x57, 0x45,
                            0x54, 0x20, 0x25, 0x27, 0x5A, 0x58, 0x43, 0x56, 0x51};

TEST(SoakTest, MillionCallbacksUnderThreeThreads) {
    headless::reset();
    for (auto& s : sounding) {
        s.store(0);
    }
    vst::AEffect* effect = zabrinMain(soakHost);
    ASSERT_NE(effect, nullptr);
    auto& plugin = testing_plugin::performerOf(effect);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    plugin.setParameter(core::kParamMouseOn, 1.0f);
    plugin.setProgram(0);

    // Every value an assignment may hold at the end: the presets' and what the threads set.
    std::set<float> allowed{-1.0f, -2.0f, -3.0f, -4.0f};
    // The automation thread writes random() % 132 - 4, that is -4 through 127, so each value it
    // can set is already in this set.
    for (int n = 0; n < 128; ++n) {
        allowed.insert(static_cast<float>(n));
    }
    // Measured after loading and setup, so only what the session itself adds is counted.
    const size_t heapBefore = mallinfo2().uordblks;

    std::atomic<bool> stop{false};
    std::thread interface([&] {
        // Fixed seeds (7, 11 and 3) give each thread the same draws on every run, though the
        // interleaving of the threads still varies.
        std::mt19937 random(7);
        for (int i = 0; !stop.load(); ++i) {
            // Notes 24 through 107.
            const int note = 24 + static_cast<int>(random() % 84);
            if (random() % 4 == 0) {
                plugin.qwertyGroup().selectedKey.store(
                    static_cast<int>(random() % groups::QwertyGroup::kKeyCount));
            }
            plugin.pianoNoteOn(note);
            plugin.pianoNoteOff(note);
            if (random() % 3 == 0) {
                plugin.qwertyGroup().selectedKey.store(
                    static_cast<int>(random() % groups::QwertyGroup::kKeyCount));
                plugin.learnFromButton(139 + static_cast<int32_t>(random() % 3));
            }
            headless::setCursor(static_cast<int>(random() % 1024),
                                static_cast<int>(random() % 768));
            plugin.pollMouse();
            // Every fiftieth pass the host switches to one of programs 0 to 3 while audio and
            // automation keep running.
            if (i % 50 == 0) {
                effect->dispatcher(effect, vst::effSetProgram, 0, random() % 4, nullptr, 0.0f);
            }
            std::this_thread::yield();
        }
    });
    std::thread automation([&] {
        std::mt19937 random(11);
        while (!stop.load()) {
            plugin.setParameter(core::kAssignmentFirst +
                                    static_cast<int32_t>(random() % groups::QwertyGroup::kKeyCount),
                                static_cast<float>(static_cast<int>(random() % 132) - 4));
            // Velocity from 0 to 1 in steps of 1/99.
            plugin.setParameter(core::kParamVelocity, static_cast<float>(random() % 100) / 99.0f);
            plugin.setParameter(core::kParamLeftX,
                                static_cast<float>(random() % engine::PanelGroup::kMenuEntryCount));
            std::this_thread::yield();
        }
    });

    std::mt19937 random(3);
    for (int block = 0; block < 1000000; ++block) {
        // Every eighth block one key changes: the low bits of r pick the key and bit 8 its state;
        // in about one of 64 such blocks (bits 9 to 14 all zero) a mouse button changes too, bit
        // 15 choosing which and bit 16 its state.
        if (block % 8 == 0) {
            const uint32_t r = random();
            headless::setKeyDown(kLetters[r % std::size(kLetters)], (r >> 8) & 1);
            if ((r >> 9) % 64 == 0) {
                headless::setKeyDown((r >> 15) & 1 ? platform::kVkLeftButton
                                                   : platform::kVkRightButton,
                                     (r >> 16) & 1);
            }
        }
        effect->processReplacing(effect, nullptr, nullptr, 64);
    }
    // Both threads are joined before the releases and checks below, so no thread changes state
    // behind them.
    stop.store(true);
    interface.join();
    automation.join();

    // Everything up; the queue and the key scan answer what is still sounding.
    for (int code : kLetters) {
        headless::setKeyDown(code, false);
    }
    headless::setKeyDown(platform::kVkLeftButton, false);
    headless::setKeyDown(platform::kVkRightButton, false);
    // Polled once more so the plug-in reads both buttons up.
    plugin.pollMouse();
    plugin.setParameter(core::kParamKeyboardOn, 1.0f);
    plugin.setProgram(plugin.getProgram());
    // One last block hands the host whatever the releases produced.
    effect->processReplacing(effect, nullptr, nullptr, 64);

    EXPECT_EQ(malformed.load(), 0);
    // Guards against a vacuous pass: with nothing delivered, the zero counts above would hold
    // trivially.
    EXPECT_GT(delivered.load(), 100000) << "the session must have played";
    for (int n = 0; n < 128; ++n) {
        // At most zero rather than exactly zero: a surplus release is tolerated, an unanswered
        // Note On is not.
        EXPECT_LE(sounding[n].load(), 0) << "note " << n << " hangs";
    }
    for (int32_t i = core::kAssignmentFirst; i < core::kNumParams; ++i) {
        // Exact float comparison works because every allowed value is a whole number.
        EXPECT_TRUE(allowed.count(plugin.getParameter(i))) << i << ": " << plugin.getParameter(i);
    }
    const size_t heapAfter = mallinfo2().uordblks;
    // A 64 KiB margin lets the allocator's own bookkeeping vary without failing the check.
    EXPECT_LT(heapAfter, heapBefore + 64 * 1024) << "the heap grew during the session";
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
