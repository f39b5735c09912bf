// The plug-in playing keys pressed on the X server: an instance made through the module
// entry, its audio callback run on a thread of its own as a host's audio thread does, and
// XTest presses that reach it through the key watch as Note On and note-off bytes. A German
// layout moves the legends but not the notes: the note of a place stays the same.
#include "XTestInput.h"

#include "BlockMidi.h"
#include "core/ParamIndex.h"
#include "core/PerformerEffect.h"
#include "groups/KeyFunctions.h"
#include "groups/QwertyGroup.h"
#include "platform/KeyboardLayout.h"
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::mutex midiMutex;
std::vector<std::string> midi;

intptr_t VSTCALL recordingHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) {
        return 2400;
    }
    if (opcode == vst::audioMasterProcessEvents) {
        std::lock_guard<std::mutex> lock(midiMutex);
        block_midi::forEachEvent(ptr, [](const block_midi::Event& e) {
            midi.push_back(block_midi::hexText(e.bytes, 4));
        });
        return 1;
    }
    return 0;
}

std::vector<std::string> takeMidi() {
    std::lock_guard<std::mutex> lock(midiMutex);
    std::vector<std::string> taken;
    taken.swap(midi);
    return taken;
}

class PluginKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(xtest::display(), nullptr) << "these tests need an X display in $DISPLAY";
        ASSERT_TRUE(xtest::setLayout("-layout us"));
        takeMidi();
        effect = zabrinMain(recordingHost);
        ASSERT_NE(effect, nullptr);
        resume();
    }

    void TearDown() override {
        suspend();
        if (effect) {
            effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
        }
        xtest::setLayout("-layout us");
    }

    // The host's resume, on the test's thread (its interface thread), then blocks of 128
    // samples every millisecond on the audio thread.
    void resume() {
        effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
        running = true;
        audio = std::thread([this] {
            while (running.load()) {
                effect->processReplacing(effect, nullptr, nullptr, 128);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }

    void suspend() {
        running = false;
        if (audio.joinable()) {
            audio.join();
        }
        effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    }

    // The MIDI that pressing and then releasing the key at `evdev` sends.
    std::vector<std::string> play(int evdev) {
        std::vector<std::string> sent;
        xtest::key(evdev, true);
        xtest::waitFor([&] {
            for (const std::string& m : takeMidi()) {
                sent.push_back(m);
            }
            return !sent.empty();
        });
        xtest::key(evdev, false);
        xtest::waitFor([&] {
            for (const std::string& m : takeMidi()) {
                sent.push_back(m);
            }
            return sent.size() >= 2;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const std::string& m : takeMidi()) {
            sent.push_back(m);
        }
        return sent;
    }

    std::string keyName(int key) {
        char text[64] = {};
        effect->dispatcher(effect, vst::effGetParamLabel, core::kQwertyFirst + key, 0, text, 0.0f);
        return text;
    }

    vst::AEffect* effect = nullptr;
    std::thread audio;
    std::atomic<bool> running{false};
};

constexpr int kEvdevA = 30; // the A key: C3 in the first program
constexpr int kEvdevY = 21; // the place of the US Y and the German Z
constexpr int kKeyY = 20;   // its key in the keyboard's order

TEST_F(PluginKeysTest, KeyPressedAnywhereSendsNoteOnAndItsNoteOff) {
    EXPECT_EQ(play(kEvdevA), (std::vector<std::string>{"90 3C 7F 00", "90 3C 00 00"}));
}

// The keys without a layout's character, by their evdev codes in the keyboard's order.
struct NamedKey {
    int key;
    int evdev;
};
constexpr NamedKey kNamedKeys[] = {
    {13, 14}, {14, 15}, {28, 58},  {40, 28}, {41, 42},  {52, 103}, {53, 54},  {54, 29},
    {55, 56}, {56, 57}, {57, 100}, {58, 97}, {59, 105}, {60, 108}, {61, 106},
};

TEST_F(PluginKeysTest, EveryKeyOfTheKeyboardPlaysItsNote) {
    suspend();
    effect->dispatcher(effect, vst::effSetProgram, 0, 2, nullptr, 0.0f); // every key a note
    resume();
    std::vector<int> evdevs(groups::QwertyGroup::kKeyCount, 0);
    for (int k = 0; k < groups::QwertyGroup::kKeyCount; ++k) {
        evdevs[k] = groups::QwertyGroup::scanCode(k); // the main block's evdev codes
    }
    for (const NamedKey& named : kNamedKeys) {
        evdevs[named.key] = named.evdev;
    }
    for (int k = 0; k < groups::QwertyGroup::kKeyCount; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(evdevs[k], 0);
        const std::vector<std::string> sent = play(evdevs[k]);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].substr(0, 3), "90 ");
        EXPECT_NE(sent[0].substr(6, 2), "00") << "a Note On";
        EXPECT_EQ(sent[1], sent[0].substr(0, 6) + "00 00") << "and its note-off";
    }
    xtest::key(58, true); // caps lock pressed twice: unlocked again
    xtest::key(58, false);
}

// The performer's functions through the key watch: the sustain latch and a panic on a held
// key, on channel 3.
TEST_F(PluginKeysTest, LatchedSustainAndPanicFromKeysPressedAnywhere) {
    constexpr int kEvdev1 = 2; // the keys 1 and 2: keys 1 and 2 in the keyboard's order
    constexpr int kEvdev2 = 3;
    suspend();
    effect->setParameter(effect, core::kAssignmentFirst + 1,
                         static_cast<float>(groups::kAssignSustainLatch));
    effect->setParameter(effect, core::kAssignmentFirst + 2,
                         static_cast<float>(groups::kAssignPanic));
    effect->setParameter(effect, core::kParamMidiChannel, 3.0f);
    resume();
    std::vector<std::string> sent;
    auto collectUntil = [&](const std::string& last) {
        return xtest::waitFor([&] {
            for (const std::string& m : takeMidi()) {
                sent.push_back(m);
            }
            return !sent.empty() && sent.back() == last;
        });
    };
    xtest::key(kEvdev1, true);
    EXPECT_TRUE(collectUntil("B2 40 7F 00"));
    xtest::key(kEvdev1, false);
    xtest::key(kEvdevA, true);
    EXPECT_TRUE(collectUntil("92 3C 7F 00"));
    xtest::key(kEvdev2, true);
    EXPECT_TRUE(collectUntil("B2 7B 00 00"));
    EXPECT_EQ(sent, (std::vector<std::string>{"B2 40 7F 00", "92 3C 7F 00", "92 3C 00 00",
                                              "B2 40 00 00", "E2 00 40 00", "B2 7B 00 00"}));
    xtest::key(kEvdev2, false);
    xtest::key(kEvdevA, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(takeMidi().empty()) << "the held key's note ended with the panic";
}

TEST_F(PluginKeysTest, GermanLayoutMovesTheLegendButNotTheNote) {
    EXPECT_EQ(keyName(kKeyY), "Y");
    const std::vector<std::string> usNotes = play(kEvdevY);
    ASSERT_EQ(usNotes.size(), 2u);

    suspend();
    const platform::KeyboardLayout us = platform::activeKeyboardLayout();
    ASSERT_TRUE(xtest::setLayout("-layout de"));
    // The key watch learns of the new layout asynchronously; the host's resume then shows it.
    ASSERT_TRUE(xtest::waitFor([us] { return platform::activeKeyboardLayout() != us; }));
    resume();
    EXPECT_EQ(keyName(kKeyY), "Z");
    EXPECT_EQ(play(kEvdevY), usNotes) << "the same place plays the same note";
}

} // namespace
