// zabrin.so in a Linux host of our own: loaded with dlopen as a DAW loads a LinuxVST, the
// record and the host calls checked, keys pressed on the X display with XTest while an audio
// thread of the test calls processReplacing, and the MIDI bytes that reach the host callback
// compared. Then what hosts do around playing: suspend and resume with a key held, two
// instances at once, and the library closed and opened again with no thread left behind.
#include "DeclaredRecord.h"
#include "NativeHost.h"
#include "WaitUntil.h"
#include "XTestKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace x11_test;
using namespace std::chrono_literals;

namespace {

const char* const kLibraryPath = ZABRIN_SO_PATH;

Bytes noteOn(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x7F, 0x00};
}
Bytes noteOff(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x00, 0x00};
}

std::vector<Bytes> bytesOf(const std::vector<MidiEvent>& events) {
    std::vector<Bytes> bytes;
    for (const MidiEvent& e : events) {
        bytes.push_back(e.bytes);
    }
    return bytes;
}

// A key's way from XTest through the server and the plug-in's watch to the next block takes
// a few milliseconds; a test waits for it up to the shared guard against a hang, and listens
// for anything more, once the expected bytes are in, for kListen.
constexpr auto kArrival = test_wait::kHangGuard;
constexpr auto kListen = 150ms;

TEST(LibraryTest, BothEntriesMakeTheDeclaredRecord) {
    PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
    for (Entry entry : {library.vstPluginMain(), library.legacyMain()}) {
        SCOPED_TRACE(entry == library.vstPluginMain() ? "VSTPluginMain" : "main");
        HostRecord host;
        auto plugin = PluginInstance::create(entry, host);
        ASSERT_NE(plugin, nullptr);
        declared_record::expectDeclaredRecord(plugin->effect());

        const auto made = host.takeCalls();
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made[0].opcode, vst::audioMasterVersion);
        EXPECT_FALSE(made[0].withEffect);

        plugin->switchOn();
        bool askedForMidi = false;
        for (const HostCall& call : host.takeCalls()) {
            askedForMidi |= call.opcode == vst::audioMasterWantMidi && call.value == 1;
        }
        EXPECT_TRUE(askedForMidi) << "resume asks the host for MIDI";
        EXPECT_EQ(plugin->dispatch(vst::effGetPlugCategory), vst::kPlugCategSynth);
        char name[64] = {};
        EXPECT_EQ(plugin->dispatch(vst::effGetEffectName, 0, 0, name), 1);
        EXPECT_STREQ(name, "Zabrin");
        EXPECT_EQ(plugin->close(), 1);
    }
}

TEST(LibraryTest, HostWithoutVersionGetsNull) {
    PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
    HostRecord host;
    host.versionAnswer = 0;
    EXPECT_EQ(PluginInstance::create(library.vstPluginMain(), host), nullptr);
    const auto calls = host.takeCalls();
    ASSERT_EQ(calls.size(), 1u) << "nothing may be made after the version question";
    EXPECT_EQ(calls[0].opcode, vst::audioMasterVersion);
}

// One instance playing on the test's audio thread, keys pressed on $DISPLAY.
class PlayingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys.ready()) << "needs an X display with XTest in $DISPLAY";
        std::string error;
        ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
        plugin = PluginInstance::create(library.vstPluginMain(), host);
        ASSERT_NE(plugin, nullptr);
        plugin->switchOn();
        startAudio();
        EXPECT_TRUE(host.waitForMidi(1, kListen).empty()) << "a key was down before the test";
    }

    void TearDown() override {
        keys.releaseAll();
        audio.reset();
        plugin.reset();
    }

    void startAudio() { audio = std::make_unique<AudioThread>(std::vector{plugin.get()}); }

    // As a host stops its audio before it suspends the plug-in, and the other way round.
    void suspend() {
        audio.reset();
        plugin->dispatch(vst::effMainsChanged, 0, 0);
    }
    void resume() {
        plugin->dispatch(vst::effMainsChanged, 0, 1);
        startAudio();
    }

    std::vector<Bytes> expect(size_t count) { return bytesOf(host.waitForMidi(count, kArrival)); }
    std::vector<Bytes> listen() {
        std::this_thread::sleep_for(kListen);
        return bytesOf(host.takeMidi());
    }

    XTestKeyboard keys;
    PluginLibrary library;
    HostRecord host;
    std::unique_ptr<PluginInstance> plugin; // closed before the library object goes
    std::unique_ptr<AudioThread> audio;     // stopped before the instance closes
};

TEST_F(PlayingTest, KeyAPlaysC3AndItsReleaseEndsIt) {
    ASSERT_TRUE(keys.down(kKeycodeA));
    const auto pressed = host.waitForMidi(1, kArrival);
    ASSERT_EQ(bytesOf(pressed), std::vector<Bytes>{noteOn(60)});
    EXPECT_EQ(pressed[0].type, vst::kVstMidiType);
    EXPECT_EQ(pressed[0].byteSize, 24);
    EXPECT_EQ(pressed[0].deltaFrames, 0);
    EXPECT_TRUE(pressed[0].onAudioThread) << "MIDI leaves from inside processReplacing";
    EXPECT_TRUE(listen().empty()) << "a held key sends nothing more";

    ASSERT_TRUE(keys.up(kKeycodeA));
    EXPECT_EQ(expect(1), std::vector<Bytes>{noteOff(60)});
    EXPECT_TRUE(listen().empty());
}

TEST_F(PlayingTest, TwoKeysTogether) {
    ASSERT_TRUE(keys.down(kKeycodeA));
    ASSERT_TRUE(keys.down(kKeycodeS));
    auto on = expect(2);
    std::sort(on.begin(), on.end());
    EXPECT_EQ(on, (std::vector<Bytes>{noteOn(60), noteOn(62)}));
    keys.releaseAll();
    auto off = expect(2);
    std::sort(off.begin(), off.end());
    EXPECT_EQ(off, (std::vector<Bytes>{noteOff(60), noteOff(62)}));
}

TEST_F(PlayingTest, SuspendAndResumeWithAKeyHeldLeaveNoHangingNote) {
    ASSERT_TRUE(keys.down(kKeycodeA));
    ASSERT_EQ(expect(1), std::vector<Bytes>{noteOn(60)});

    // Held through a suspend: no second Note On after the resume.
    suspend();
    resume();
    EXPECT_TRUE(listen().empty());

    // Let go while suspended: the note ends in the first blocks after the resume.
    suspend();
    ASSERT_TRUE(keys.up(kKeycodeA));
    std::this_thread::sleep_for(kListen);
    resume();
    EXPECT_EQ(expect(1), std::vector<Bytes>{noteOff(60)});
    EXPECT_TRUE(listen().empty());
}

// Two instances of the one library, as a host with two tracks has them, on one audio thread;
// then everything closed, the library closed and opened again: the key watch of the first
// load must be gone with it, and the second load must play as the first did.
TEST(InstancesTest, TwoInstancesPlayAndAReloadLeavesNoThreadBehind) {
    if (PluginLibrary::isLoaded(kLibraryPath)) {
        GTEST_SKIP() << "an earlier test of this process keeps the library loaded; ctest runs "
                        "each test in a process of its own";
    }
    XTestKeyboard keys;
    ASSERT_TRUE(keys.ready()) << "needs an X display with XTest in $DISPLAY";
    // ThreadSanitizer starts a thread of its own with the process's first new thread.
    std::thread([] {}).join();
    const int before = threadCount();
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        PluginLibrary library;
        std::string error;
        ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
        HostRecord hostOne, hostTwo;
        auto one = PluginInstance::create(library.vstPluginMain(), hostOne);
        auto two = PluginInstance::create(library.vstPluginMain(), hostTwo);
        ASSERT_TRUE(one && two);
        EXPECT_NE(one->effect(), two->effect());
        one->switchOn();
        two->switchOn();
        {
            AudioThread audio({one.get(), two.get()});
            ASSERT_TRUE(keys.down(kKeycodeA));
            EXPECT_EQ(bytesOf(hostOne.waitForMidi(1, kArrival)), std::vector<Bytes>{noteOn(60)});
            EXPECT_EQ(bytesOf(hostTwo.waitForMidi(1, kArrival)), std::vector<Bytes>{noteOn(60)});
            ASSERT_TRUE(keys.up(kKeycodeA));
            EXPECT_EQ(bytesOf(hostOne.waitForMidi(1, kArrival)), std::vector<Bytes>{noteOff(60)});
            EXPECT_EQ(bytesOf(hostTwo.waitForMidi(1, kArrival)), std::vector<Bytes>{noteOff(60)});
        }
        EXPECT_EQ(threadCount(), before + 1) << "one key watch for both instances";
        EXPECT_EQ(one->close(), 1);
        EXPECT_EQ(threadCount(), before + 1) << "the watch stays while an instance lives";
        EXPECT_EQ(two->close(), 1);
        EXPECT_EQ(threadCount(), before) << "the last instance ends the watch";
        EXPECT_TRUE(library.close()) << "the library leaves the process on dlclose";
        EXPECT_EQ(threadCount(), before);
    }
}

} // namespace
