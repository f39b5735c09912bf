// zabrin.so hands all of a block's MIDI to the host in one audioMasterProcessEvents call. Our
// dlopen host keeps only the last call of each block here, as some hosts do: keys pressed
// with XTest together, or a release with a press, all arrive whole and in key order. The
// test's thread is the audio thread: it presses, lets the plug-in's key watch see the keys,
// then runs one block.
#include "NativeHost.h"
#include "XTestKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace x11_test;
using namespace std::chrono_literals;

namespace {

const char* const kLibraryPath = ZABRIN_SO_PATH;

// X keycodes (evdev + 8) and their notes in the first factory program.
constexpr int kKeycodeD = 40;     // E3
constexpr int kKeycodeF = 41;     // F3
constexpr int kKeycodeG = 42;     // G3
constexpr int kKeycodeSpace = 65; // the sustain pedal

// How long the key watch is given to see XTest keys before a block runs (measured: well
// under a millisecond on an idle machine).
constexpr auto kWatchDelay = 200ms;

Bytes noteOn(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x7F, 0x00};
}
Bytes noteOff(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x00, 0x00};
}
const Bytes kSustainOn = {0xB0, 0x40, 0x7F, 0x00};
const Bytes kSustainOff = {0xB0, 0x40, 0x00, 0x00};

class HostBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys.ready()) << "needs an X display with XTest in $DISPLAY";
        std::string error;
        ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
        host.keepLastCallOfBlock = true;
        plugin = PluginInstance::create(library.vstPluginMain(), host);
        ASSERT_NE(plugin, nullptr);
        plugin->switchOn();
        std::this_thread::sleep_for(kWatchDelay);
        ASSERT_TRUE(block().empty()) << "a key was down before the test";
    }
    void TearDown() override {
        keys.releaseAll();
        plugin.reset();
    }

    // One block after the watch has seen the keys: what it sent, in one call at most.
    std::vector<Bytes> block() {
        std::this_thread::sleep_for(kWatchDelay);
        host.takeCalls();
        plugin->process(kBlockSize);
        size_t eventCalls = 0;
        for (const HostCall& call : host.takeCalls()) {
            eventCalls += call.opcode == vst::audioMasterProcessEvents;
        }
        std::vector<Bytes> bytes;
        for (const MidiEvent& e : host.takeMidi()) {
            EXPECT_TRUE(e.onAudioThread);
            EXPECT_EQ(e.deltaFrames, 0);
            bytes.push_back(e.bytes);
        }
        EXPECT_EQ(eventCalls, bytes.empty() ? 0u : 1u);
        return bytes;
    }

    XTestKeyboard keys;
    PluginLibrary library;
    HostRecord host;
    std::unique_ptr<PluginInstance> plugin; // closed before the library object goes
};

TEST_F(HostBlockTest, KeysChangingTogetherArriveWhole) {
    ASSERT_TRUE(keys.down(kKeycodeA));
    ASSERT_TRUE(keys.down(kKeycodeSpace));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOn(60), kSustainOn}));
    ASSERT_TRUE(keys.up(kKeycodeA));
    ASSERT_TRUE(keys.up(kKeycodeSpace));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOff(60), kSustainOff}));

    for (int key : {kKeycodeG, kKeycodeF, kKeycodeD, kKeycodeS, kKeycodeA}) {
        ASSERT_TRUE(keys.down(key));
    }
    EXPECT_EQ(block(),
              (std::vector<Bytes>{noteOn(60), noteOn(62), noteOn(64), noteOn(65), noteOn(67)}));
    keys.releaseAll();
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOff(60), noteOff(62), noteOff(64), noteOff(65),
                                           noteOff(67)}));
}

TEST_F(HostBlockTest, AReleaseAndAPressInOneBlock) {
    ASSERT_TRUE(keys.down(kKeycodeS));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOn(62)});
    ASSERT_TRUE(keys.up(kKeycodeS));
    ASSERT_TRUE(keys.down(kKeycodeA));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOn(60), noteOff(62)})) << "in key order";
    ASSERT_TRUE(keys.up(kKeycodeA));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOff(60)}) << "no note hangs";
}

} // namespace
