// The audio clock estimate and the placement of stamped changes: hosts that keep time (with
// jitter, block-size changes, a device clock a little off the system's), hosts that do not
// (offline, faster than real time, clock jumps, stalls), and the order and length of the
// changes placed in one block.
#include "engine/AudioClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using engine::AudioClock;

constexpr double kRate = 48000.0;
constexpr int64_t kSecond = 1'000'000'000;

// A host that calls process on a clock of its own: `speed` 1 is the device in real time,
// `jitter` the largest lateness of a call, uniformly drawn (nanoseconds).
struct Host {
    AudioClock clock;
    double deviceTime = 1000.0 * kSecond; // where the device's clock is, in system time
    double speed = 1.0;
    double jitter = 0.0;
    std::mt19937 random{29};
    int64_t lastCall = 0;

    void block(int32_t frames, double rate = kRate, bool offline = false) {
        std::uniform_real_distribution<double> late(0.0, jitter);
        lastCall = std::llround(deviceTime + (jitter > 0 ? late(random) : 0.0));
        clock.beginBlock(lastCall, rate, frames, offline);
        deviceTime += frames * 1e9 / rate / speed;
    }
    void blocks(int count, int32_t frames) {
        for (int i = 0; i < count; ++i) {
            block(frames);
        }
    }
    // The system time of frame `frame` of the block before the current one, as the device
    // played it.
    int64_t timeInPreviousBlock(double frame, int32_t currentFrames) const {
        const double currentStart = deviceTime - currentFrames * 1e9 / kRate / speed;
        return std::llround(currentStart - (previousFrames - frame) * 1e9 / kRate);
    }
    int32_t previousFrames = 0;
};

// The blocks a loop that has just (re)started needs before it is steady.
int settleBlocks(int32_t frames) {
    const int forTime =
        static_cast<int>(std::ceil(AudioClock::kSettleNanoseconds / 1e9 * kRate / frames));
    return std::max(AudioClock::kSettleBlocks, forTime);
}

int32_t placed(AudioClock& clock, int64_t time) {
    int32_t frame = -1;
    EXPECT_TRUE(clock.place(time, frame));
    return frame;
}

TEST(AudioClockTest, SettlesOnAHostThatKeepsTimeAndPlacesOneBlockLater) {
    Host host;
    host.block(256);
    EXPECT_FALSE(host.clock.steady());
    host.blocks(settleBlocks(256) - 1, 256);
    EXPECT_FALSE(host.clock.steady());
    host.block(256);
    ASSERT_TRUE(host.clock.steady());
    host.previousFrames = 256;
    host.block(256);
    // Frame f of the previous block lands on frame f of this one; the delay is one block.
    for (double f : {0.5, 1.5, 100.5, 255.5}) {
        AudioClock& clock = host.clock;
        host.block(256);
        EXPECT_EQ(placed(clock, host.timeInPreviousBlock(f, 256)), static_cast<int32_t>(f))
            << "frame " << f;
    }
}

TEST(AudioClockTest, BlockSizeChangesKeepTheClockSteadyAndClampIntoTheBlock) {
    Host host;
    host.blocks(settleBlocks(512) + 1, 512);
    ASSERT_TRUE(host.clock.steady());
    struct Case {
        int32_t before;
        int32_t now;
        double frameInBefore;
        int32_t expected;
    };
    const Case cases[] = {
        {512, 128, 100.5, 100}, // fits the shorter block
        {512, 128, 300.5, 127}, // past its end: clamped to the last frame
        {128, 1024, 127.5, 127}, {1024, 64, 1000.5, 63}, {64, 333, 10.5, 10},
    };
    for (const Case& c : cases) {
        host.block(c.before);
        host.previousFrames = c.before;
        host.block(c.now);
        EXPECT_TRUE(host.clock.steady()) << c.before << " then " << c.now;
        EXPECT_EQ(placed(host.clock, host.timeInPreviousBlock(c.frameInBefore, c.now)), c.expected)
            << c.before << " then " << c.now;
    }
}

TEST(AudioClockTest, SmoothsJitterAndFollowsADeviceClockSlightlyOffTheSystems) {
    struct Case {
        double speed;
        double jitterNs;
    };
    for (const Case c :
         {Case{1.0, 2'000'000.0}, Case{1.001, 1'000'000.0}, Case{0.9995, 3'000'000.0}}) {
        Host host;
        host.speed = c.speed;
        host.jitter = c.jitterNs;
        // Six seconds of 256-frame blocks (the loop needs a few time constants to settle).
        double worst = 0.0;
        for (int i = 0; i < 1125; ++i) {
            host.block(256);
            ASSERT_TRUE(i <= settleBlocks(256) + 1 || host.clock.steady())
                << "block " << i << " speed " << c.speed;
            if (i > 1000) {
                // The estimate follows the device (plus the jitter's mean), far tighter than
                // the calls themselves.
                const double truth = host.deviceTime - 256 * 1e9 / kRate / c.speed;
                worst =
                    std::max(worst, std::fabs(host.clock.blockStart() - truth - c.jitterNs / 2));
            }
        }
        EXPECT_LT(worst, c.jitterNs / 4) << "speed " << c.speed;
        EXPECT_NEAR(host.clock.framePeriodNanoseconds(), 1e9 / kRate / c.speed, 1e9 / kRate * 1e-3)
            << "speed " << c.speed;
    }
}

TEST(AudioClockTest, AClockJumpOrAStallIsNotSteadyUntilTheLoopHasSettledAgain) {
    for (double jump : {+1.0 * kSecond, -1.0 * kSecond, 12e6, -12e6, 8e6 /* a stall */}) {
        Host host;
        host.blocks(settleBlocks(256) + 1, 256);
        ASSERT_TRUE(host.clock.steady());
        host.deviceTime += jump;
        host.block(256);
        EXPECT_FALSE(host.clock.steady()) << "jump " << jump;
        int32_t frame = -1;
        ASSERT_TRUE(host.clock.place(host.lastCall - 1'000'000, frame));
        EXPECT_EQ(frame, 0) << "not steady: the block's start";
        host.blocks(settleBlocks(256) - 1, 256);
        EXPECT_FALSE(host.clock.steady()) << "jump " << jump;
        host.block(256);
        EXPECT_TRUE(host.clock.steady()) << "jump " << jump;
    }
}

TEST(AudioClockTest, OfflineAndFasterThanRealTimeAreNeverSteady) {
    {
        Host host;
        for (int i = 0; i < 200; ++i) {
            host.block(256, kRate, true);
            ASSERT_FALSE(host.clock.steady()) << "offline, block " << i;
        }
        host.blocks(settleBlocks(256) + 1, 256);
        EXPECT_TRUE(host.clock.steady()) << "back in real time";
    }
    for (double speed : {50.0, 4.0, 1.25, 1.05, 1.03}) {
        Host host;
        host.blocks(settleBlocks(256) + 1, 256);
        ASSERT_TRUE(host.clock.steady());
        host.speed = speed;
        int steadyBlocks = 0;
        for (int i = 0; i < 2000; ++i) {
            host.block(256);
            // The loop needs a few blocks to see that the calls run ahead (a third of a
            // second when they run only a little ahead).
            if (i >= 60 && host.clock.steady()) {
                ++steadyBlocks;
            }
        }
        EXPECT_EQ(steadyBlocks, 0) << "speed " << speed;

        Host fastFromTheStart;
        fastFromTheStart.speed = speed;
        for (int i = 0; i < 2000; ++i) {
            fastFromTheStart.block(256);
            ASSERT_FALSE(fastFromTheStart.clock.steady()) << "speed " << speed << " block " << i;
        }
    }
}

TEST(AudioClockTest, ARateChangeOrAnEmptyBlockStartsAgain) {
    Host host;
    host.blocks(settleBlocks(256) + 1, 256);
    ASSERT_TRUE(host.clock.steady());
    host.block(256, 44100.0);
    EXPECT_FALSE(host.clock.steady());

    Host other;
    other.blocks(settleBlocks(256) + 1, 256);
    other.block(0);
    EXPECT_FALSE(other.clock.steady());
    int32_t frame = -1;
    EXPECT_FALSE(other.clock.place(other.lastCall, frame)) << "an empty block takes nothing";
}

// A block's changes in the order they were read, each with its frame.
std::vector<int32_t> placeAll(AudioClock& clock, const std::vector<int64_t>& times,
                              size_t* taken = nullptr) {
    std::vector<int32_t> frames;
    for (int64_t t : times) {
        int32_t frame = -1;
        if (!clock.place(t, frame)) {
            break;
        }
        frames.push_back(frame);
    }
    if (taken) {
        *taken = frames.size();
    }
    return frames;
}

TEST(AudioClockTest, PressAndReleaseInOneBlockKeepTheirOrderAndNeverShareAFrame) {
    Host host;
    host.blocks(settleBlocks(256) + 1, 256);
    host.previousFrames = 256;
    // Each change as a frame of the previous block and nanoseconds after it.
    struct Change {
        double frame;
        int64_t after;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<int32_t> frames;
    };
    const Case cases[] = {
        {"a tap of 10 microseconds", {{50.0, 0}, {50.0, 10'000}}, {50, 51}},
        {"a chord pressed at once", {{7.2, 0}, {7.2, 0}, {7.2, 0}}, {7, 8, 9}},
        {"stamps out of order keep the order read", {{90.0, 0}, {20.0, 0}}, {90, 91}},
        {"before the previous block", {{-500.0, 0}, {-400.0, 0}, {3.0, 0}}, {0, 1, 3}},
        {"a tap after the estimated end", {{300.0, 0}, {301.0, 0}}, {255}},
        {"a tap on the last frame", {{255.5, 0}, {255.5, 1000}}, {255}},
    };
    for (const Case& c : cases) {
        host.block(256);
        std::vector<int64_t> times;
        for (const Change& change : c.changes) {
            times.push_back(host.timeInPreviousBlock(change.frame, 256) + change.after);
        }
        EXPECT_EQ(placeAll(host.clock, times), c.frames) << c.what;
    }
}

TEST(AudioClockTest, ABlockFullOfChangesHandsTheRestToTheNextBlock) {
    Host host;
    host.blocks(settleBlocks(4) + 1, 4);
    host.block(4);
    const std::vector<int64_t> burst(6, host.lastCall - kSecond / 10);
    size_t taken = 0;
    EXPECT_EQ(placeAll(host.clock, burst, &taken), (std::vector<int32_t>{0, 1, 2, 3}));
    host.block(4);
    EXPECT_EQ(placeAll(host.clock, {burst.begin() + static_cast<long>(taken), burst.end()}),
              (std::vector<int32_t>{0, 1}));
}

} // namespace
