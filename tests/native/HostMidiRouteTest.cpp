// The standalone host's MIDI path on its own, natively so that the sanitizers watch it: the
// lock-free ring the audio thread pushes into, and the router that passes every message on
// to the port and the monitor, off the audio thread, and ends what is left sounding on the
// way out.
#include "MidiRing.h"
#include "MidiRouter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using host::MidiBytes;
using host::MidiRecord;

MidiRecord recordOf(MidiBytes bytes, int64_t sampleTime = 0) {
    MidiRecord record{};
    record.bytes = bytes;
    record.type = vst::kVstMidiType;
    record.byteSize = 24;
    record.sampleTime = sampleTime;
    return record;
}

TEST(MidiRingTest, ManyPushersOnePopperLoseNothingAndKeepEachPushersOrder) {
    constexpr int kPushers = 3;
    constexpr int64_t kEach = 50000; // many times the capacity: the ring fills and drains
    host::MidiRing ring;
    std::atomic<uint32_t> refusals{0};
    std::vector<std::thread> pushers;
    for (int p = 0; p < kPushers; ++p) {
        pushers.emplace_back([&, p] {
            for (int64_t n = 0; n < kEach; ++n) {
                const MidiRecord record = recordOf({static_cast<uint8_t>(p), 0, 0, 0}, n);
                while (!ring.push(record)) {
                    refusals.fetch_add(1);
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int64_t> nextOf(kPushers, 0);
    int64_t popped = 0;
    MidiRecord record;
    while (popped < kPushers * kEach) {
        if (!ring.pop(record)) {
            std::this_thread::yield();
            continue;
        }
        const int p = record.bytes[0];
        ASSERT_LT(p, kPushers);
        ASSERT_EQ(record.sampleTime, nextOf[p]) << "pusher " << p << " out of order";
        ++nextOf[p];
        ++popped;
    }
    for (std::thread& t : pushers) {
        t.join();
    }
    EXPECT_FALSE(ring.pop(record)) << "more came out than went in";
    EXPECT_EQ(ring.droppedCount(), refusals.load());
}

TEST(MidiRingTest, AFullRingRefusesUntilOneIsTaken) {
    host::MidiRing ring;
    for (uint32_t n = 0; n < host::MidiRing::kCapacity; ++n) {
        ASSERT_TRUE(ring.push(recordOf({0x90, 0, 0, 0}, n)));
    }
    EXPECT_FALSE(ring.push(recordOf({0x90, 1, 0, 0})));
    EXPECT_EQ(ring.droppedCount(), 1u);
    MidiRecord record;
    ASSERT_TRUE(ring.pop(record));
    EXPECT_EQ(record.sampleTime, 0);
    EXPECT_TRUE(ring.push(recordOf({0x90, 2, 0, 0}, 9999)));
}

// Records what reaches the port and on which thread.
class RecordingPort : public host::MidiSender {
public:
    void send(const MidiBytes& bytes) override {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(bytes);
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex mutex;
    std::vector<MidiBytes> sent;
    std::vector<std::thread::id> threads;
};

TEST(MidiRouterTest, PassesEveryMessageOnInOrderAndEndsWhatIsLeftSounding) {
    const std::vector<MidiBytes> played = {
        {0x92, 0x30, 0x7F, 0x00}, // C2 from another channel (moved to 1), then All Notes Off
        {0xB2, 0x7B, 0x00, 0x00}, {0x90, 0x3C, 0x7F, 0x00}, // C3 from a key
        {0x90, 0x3C, 0x7F, 0x00},                           // C3 again from the on-screen piano
        {0x90, 0x3C, 0x00, 0x00}, // one of them ends: C3 still counts as sounding
        {0x90, 0x40, 0x7F, 0x00}, // E3 starts and ends with a true Note Off
        {0x80, 0x40, 0x40, 0x00}, {0xB0, 0x40, 0x7F, 0x00}, // sustain down, and left down
        {0x91, 0x3E, 0x64, 0x00},                           // D3 from channel 2, left sounding
        {0xE0, 0x2E, 0x48, 0x00},                           // a bend needs no answer
    };
    RecordingPort port;
    host::MidiRouter router(&port);
    router.start();
    std::thread::id audioThread;
    std::thread audio([&] {
        audioThread = std::this_thread::get_id();
        for (size_t i = 0; i < played.size(); ++i) {
            router.receive(recordOf(played[i], static_cast<int64_t>(128 * i)));
        }
    });
    audio.join();

    EXPECT_EQ(router.releaseSounding(5000), 3);
    std::vector<MidiBytes> expected;
    for (const MidiBytes& bytes : played) {
        expected.push_back(host::moveToChannel(bytes, 0)); // the default channel: 1
    }
    expected.push_back({0x80, 0x3C, 0x00, 0x00});
    expected.push_back({0x80, 0x3E, 0x00, 0x00});
    expected.push_back({0xB0, 0x40, 0x00, 0x00});
    router.stop();
    EXPECT_EQ(port.sent, expected);
    for (std::thread::id thread : port.threads) {
        EXPECT_NE(thread, audioThread) << "the port was called on the audio thread";
    }

    const std::vector<MidiRecord> monitored = router.takeMonitored();
    ASSERT_EQ(monitored.size(), expected.size());
    for (size_t i = 0; i < monitored.size(); ++i) {
        EXPECT_EQ(monitored[i].bytes, expected[i]) << i;
    }
    EXPECT_EQ(monitored[1].sampleTime, 128);
    EXPECT_EQ(monitored[8].bytes, (MidiBytes{0x90, 0x3E, 0x64, 0x00}));
    EXPECT_EQ(monitored.back().sampleTime, 5000);
    EXPECT_EQ(router.releaseSounding(6000), 0) << "everything was answered once";
}

TEST(MidiRouterTest, MovesChannelMessagesToTheChosenChannelOnTheWayToPortAndMonitor) {
    struct Row {
        MidiBytes played;
        MidiBytes sent; // on channel 5
    };
    const Row rows[] = {
        {{0x90, 0x3C, 0x7F, 0x00}, {0x94, 0x3C, 0x7F, 0x00}},
        {{0x80, 0x3C, 0x00, 0x00}, {0x84, 0x3C, 0x00, 0x00}},
        {{0xA0, 0x3C, 0x20, 0x00}, {0xA4, 0x3C, 0x20, 0x00}},
        {{0xB0, 0x40, 0x7F, 0x00}, {0xB4, 0x40, 0x7F, 0x00}},
        {{0xC0, 0x05, 0x00, 0x00}, {0xC4, 0x05, 0x00, 0x00}},
        {{0xD0, 0x40, 0x00, 0x00}, {0xD4, 0x40, 0x00, 0x00}},
        {{0xEF, 0x00, 0x40, 0x00}, {0xE4, 0x00, 0x40, 0x00}}, // from any channel
        {{0xF8, 0x00, 0x00, 0x00}, {0xF8, 0x00, 0x00, 0x00}}, // system messages stay
        {{0x3C, 0x00, 0x00, 0x00}, {0x3C, 0x00, 0x00, 0x00}}, // not a status byte
    };
    RecordingPort port;
    host::MidiRouter router(&port);
    EXPECT_EQ(router.setChannel(4, 0), 0);
    EXPECT_EQ(router.channel(), 4);
    std::vector<MidiBytes> expected;
    for (const Row& row : rows) {
        router.receive(recordOf(row.played));
        expected.push_back(row.sent);
    }
    router.flush();
    EXPECT_EQ(port.sent, expected);
    const std::vector<MidiRecord> monitored = router.takeMonitored();
    ASSERT_EQ(monitored.size(), expected.size());
    for (size_t i = 0; i < monitored.size(); ++i) {
        EXPECT_EQ(monitored[i].bytes, expected[i]) << i;
    }
    // The way out answers the note and the pedal where they sound: channel 5.
    EXPECT_EQ(router.releaseSounding(0), 1);
    EXPECT_EQ(port.sent.back(), (MidiBytes{0xB4, 0x40, 0x00, 0x00}));
}

// A change of port or channel while notes sound ends them where they sound first: a note
// left on the old port or channel would hang, since its Note Off goes elsewhere.
TEST(MidiRouterTest, EndsWhatSoundsOnTheOldPortOrChannelBeforeAChange) {
    RecordingPort first;
    RecordingPort second;
    host::MidiRouter router(&first);
    router.receive(recordOf({0x90, 0x3C, 0x7F, 0x00}));
    router.receive(recordOf({0xB0, 0x40, 0x7F, 0x00}));
    router.receive(recordOf({0x90, 0x40, 0x7F, 0x00}));

    EXPECT_EQ(router.switchPort(&second, 640), 3);
    const std::vector<MidiBytes> firstGot = {{0x90, 0x3C, 0x7F, 0x00}, {0xB0, 0x40, 0x7F, 0x00},
                                             {0x90, 0x40, 0x7F, 0x00}, {0x80, 0x3C, 0x00, 0x00},
                                             {0x80, 0x40, 0x00, 0x00}, {0xB0, 0x40, 0x00, 0x00}};
    EXPECT_EQ(first.sent, firstGot);
    EXPECT_TRUE(second.sent.empty());
    const std::vector<MidiRecord> monitored = router.takeMonitored();
    ASSERT_EQ(monitored.size(), 6u) << "the monitor shows the host's Note Offs too";
    EXPECT_EQ(monitored[3].sampleTime, 640);

    // The keys come up after the switch: their Note Offs go to the new port, and the first
    // port hears nothing more.
    router.receive(recordOf({0x90, 0x3C, 0x00, 0x00}));
    router.receive(recordOf({0x90, 0x43, 0x7F, 0x00}));
    EXPECT_EQ(router.setChannel(2, 900), 1) << "G3 sounds on channel 1";
    router.receive(recordOf({0x90, 0x43, 0x00, 0x00}));
    router.flush();
    EXPECT_EQ(first.sent, firstGot);
    const std::vector<MidiBytes> secondGot = {{0x90, 0x3C, 0x00, 0x00},
                                              {0x90, 0x43, 0x7F, 0x00},
                                              {0x80, 0x43, 0x00, 0x00},
                                              {0x92, 0x43, 0x00, 0x00}};
    EXPECT_EQ(second.sent, secondGot);

    EXPECT_EQ(router.setChannel(2, 1000), 0) << "the same channel is no change";
    EXPECT_EQ(router.switchPort(nullptr, 1000), 0) << "nothing sounds any more";
    router.receive(recordOf({0x90, 0x3C, 0x7F, 0x00}));
    router.flush();
    EXPECT_EQ(second.sent, secondGot) << "no port: the monitor only";
    EXPECT_EQ(router.takeMonitored().back().bytes, (MidiBytes{0x92, 0x3C, 0x7F, 0x00}));
}

// The audio clock wakes the router after each block that sent MIDI; the router's thread
// passes everything on in order while the clock goes on (TSan watches the hand-over).
TEST(MidiRouterTest, AWokenRouterPassesEverythingOnWhileTheClockRuns) {
    RecordingPort port;
    host::MidiRouter router(&port);
    router.start();
    constexpr int kBlocks = 2000;
    std::thread clock([&] {
        for (int block = 0; block < kBlocks; ++block) {
            router.receive(recordOf({0x90, static_cast<uint8_t>(block & 0x7F), 0x7F, 0x00}, block));
            router.wake();
            if (block % 100 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    clock.join();
    // Passed on by the router's own thread, without a flush from this one.
    for (int waited = 0; waited < 5000; ++waited) {
        {
            std::lock_guard<std::mutex> lock(port.mutex);
            if (port.sent.size() == kBlocks) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    router.stop();
    ASSERT_EQ(port.sent.size(), static_cast<size_t>(kBlocks));
    for (int block = 0; block < kBlocks; ++block) {
        ASSERT_EQ(port.sent[block][1], block & 0x7F) << block;
    }
}

} // namespace
