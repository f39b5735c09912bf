// The real plug-in playing through the host's MIDI router into ports of the test's own (the
// host's port layer, MidiSender): the router moves what the plug-in plays on channel 1 to the
// chosen channel, and a switch of port while a note and the sustain pedal sound ends both on
// the old port before the new one hears anything.
#include "AudioClock.h"
#include "InputInjector.h"
#include "MidiRouter.h"
#include "PluginFixture.h"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

using namespace wine_test;

namespace {

class RecordingPort : public host::MidiSender {
public:
    void send(const host::MidiBytes& bytes) override {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(bytes);
    }
    std::vector<host::MidiBytes> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(sent, {});
    }
    bool empty() {
        std::lock_guard<std::mutex> lock(mutex);
        return sent.empty();
    }

private:
    std::mutex mutex;
    std::vector<host::MidiBytes> sent;
};

class HostRouteTest : public PluginTest {
protected:
    void TearDown() override { input.releaseAll(); }

    // One audio block, then everything the router has is passed on.
    void block() {
        plugin->process(128);
        router.flush();
    }

    RecordingPort first;
    RecordingPort second;
    host::MidiRouter router{&first};
    host::InputInjector input;
};

TEST_F(HostRouteTest, MovesTheChannelAndEndsWhatSoundsOnTheOldPort) {
    recorder.setMidiSink(&router);
    router.setChannel(4, 0);
    switchOn(128);
    block(); // the first scan: nothing held
    EXPECT_TRUE(first.taken().empty());

    ASSERT_TRUE(input.keyDown(VK_SPACE)); // the sustain key of "Single manual"
    ASSERT_TRUE(input.keyDown('A'));
    block();
    using Bytes = std::vector<host::MidiBytes>;
    // In the order of the key scan: A (key 29), then the space bar (key 56).
    EXPECT_EQ(first.taken(), (Bytes{{0x94, 0x3C, 0x7F, 0x00}, {0xB4, 0x40, 0x7F, 0x00}}));

    EXPECT_EQ(router.switchPort(&second, plugin->samplesProcessed()), 2);
    EXPECT_EQ(first.taken(), (Bytes{{0x84, 0x3C, 0x00, 0x00}, {0xB4, 0x40, 0x00, 0x00}}));
    EXPECT_TRUE(second.taken().empty()) << "the new port hears nothing of the old notes";

    ASSERT_TRUE(input.keyUp('A'));
    ASSERT_TRUE(input.keyUp(VK_SPACE));
    block();
    EXPECT_EQ(second.taken(), (Bytes{{0x94, 0x3C, 0x00, 0x00}, {0xB4, 0x40, 0x00, 0x00}}));
    EXPECT_TRUE(first.taken().empty());
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    router.stop();
}

// As the host plays: the audio clock at its pace, and after each block its wake, which hands
// what a key played to the port at once, without waiting for the router's own look.
TEST_F(HostRouteTest, TheClockKeepsItsPaceAndItsWakeHandsAKeyOnAtOnce) {
    using SteadyClock = std::chrono::steady_clock;
    recorder.setMidiSink(&router);
    switchOn(128);
    router.start();
    host::AudioClock clock(*plugin, 48000.0, 128);
    clock.setAfterBlock([this] { router.wake(); });
    clock.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the first scans: nothing held

    ASSERT_TRUE(input.keyDown('A'));
    const auto pressed = SteadyClock::now();
    while (first.empty() && SteadyClock::now() - pressed < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double handedMs =
        std::chrono::duration<double, std::milli>(SteadyClock::now() - pressed).count();
    EXPECT_EQ(first.taken(), (std::vector<host::MidiBytes>{{0x90, 0x3C, 0x7F, 0x00}}));
    // A block is 2.7 ms; the router looks by itself only every quarter of a second.
    EXPECT_LT(handedMs, 120.0);
    ASSERT_TRUE(input.keyUp('A'));

    // 48000 / 128 = 375 blocks a second, neither fewer (a clock that oversleeps) nor more.
    const int64_t blocksBefore = clock.blocks();
    const auto started = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double expected =
        375.0 * std::chrono::duration<double>(SteadyClock::now() - started).count();
    const auto counted = static_cast<double>(clock.blocks() - blocksBefore);
    EXPECT_NEAR(counted, expected, 0.05 * expected);

    clock.stop();
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    router.stop();
}

} // namespace
