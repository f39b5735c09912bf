// The key watch on a real X server: keys and buttons pressed with XTest reach keyState by
// their places, with XInput2 raw events and with the polling fallback; the watch starts and
// ends with the instances holding it, never leaves a key down that went up while nothing
// watched, and reads as all up without a display.
#include "XTestInput.h"

#include "platform/Input.h"
#include "platform/KeyChanges.h"
#include "platform/x11/KeyWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using x11::KeyWatchSource;

constexpr int16_t kDown = static_cast<int16_t>(0x8000);

bool isDown(int virtualKey) {
    return (platform::keyState(virtualKey) & kDown) != 0;
}

// Each code and the key (evdev code) that XTest presses for it.
struct KeyCase {
    int virtualKey;
    int evdev;
    int sameKeyCode; // another code that reads the same key (a modifier without side), or 0
};
constexpr KeyCase kKeyCases[] = {
    {'A', 30, 0},     {'Z', 44, 0},     {'0', 11, 0},     {0xC0, 41, 0},     {0xBF, 53, 0},
    {0x20, 57, 0},    {0x08, 14, 0},    {0x26, 103, 0},   {0x28, 108, 0},    {0xA0, 42, 0x10},
    {0xA1, 54, 0x10}, {0xA3, 97, 0x11}, {0xA4, 56, 0x12}, {0xA5, 100, 0x12},
};

class KeyWatchTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(xtest::display(), nullptr) << "these tests need an X display in $DISPLAY";
        x11::preferKeyWatchPolling(polling());
        startWatch();
    }

    void TearDown() override {
        watch.reset();
        x11::preferKeyWatchPolling(false);
    }

    bool polling() const { return GetParam(); }

    void startWatch() {
        watch = std::make_unique<platform::InputWatch>();
        ASSERT_TRUE(xtest::waitFor([] { return x11::keyWatchSource() != KeyWatchSource::kNone; }));
        ASSERT_EQ(x11::keyWatchSource(),
                  polling() ? KeyWatchSource::kPolling : KeyWatchSource::kRawEvents);
    }

    // A press too short for the fallback's 1 ms look is not promised there: its tap lasts until
    // the fallback has looked once more (it reads every key and button in each look), however
    // late a loaded machine runs its thread. The raw events see a press of no length.
    void tap(int button) {
        xtest::button(button, true);
        if (polling()) {
            settle();
        }
        xtest::button(button, false);
    }

    // The watch has seen everything XTest sent before: a key pressed last is seen down.
    void settle() {
        xtest::key(1, true); // escape
        ASSERT_TRUE(xtest::waitFor([] { return isDown(0x1B); }));
        xtest::key(1, false);
        ASSERT_TRUE(xtest::waitFor([] { return !isDown(0x1B); }));
    }

    std::unique_ptr<platform::InputWatch> watch;
};

TEST_P(KeyWatchTest, KeysPressedAreSeenByTheirCodesAndReleased) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.virtualKey);
        EXPECT_FALSE(isDown(c.virtualKey));
        xtest::key(c.evdev, true);
        EXPECT_TRUE(xtest::waitFor([&] { return isDown(c.virtualKey); }));
        if (c.sameKeyCode != 0) {
            EXPECT_TRUE(isDown(c.sameKeyCode));
        }
        EXPECT_FALSE(isDown('S')) << "only the pressed key is down";
        xtest::key(c.evdev, false);
        EXPECT_TRUE(xtest::waitFor([&] { return !isDown(c.virtualKey); }));
        if (c.sameKeyCode != 0) {
            EXPECT_FALSE(isDown(c.sameKeyCode));
        }
    }
}

TEST_P(KeyWatchTest, ModifierWithoutSideIsDownWhileEitherKeyIs) {
    xtest::key(42, true); // left shift
    xtest::key(54, true); // right shift
    ASSERT_TRUE(xtest::waitFor([] { return isDown(0xA1); }));
    xtest::key(42, false);
    ASSERT_TRUE(xtest::waitFor([] { return !isDown(0xA0); }));
    EXPECT_TRUE(isDown(0x10)) << "the right shift still holds it";
    xtest::key(54, false);
    EXPECT_TRUE(xtest::waitFor([] { return !isDown(0x10); }));
}

TEST_P(KeyWatchTest, KeyHeldWhileTheLastWatchEndsIsSeenByTheNextOne) {
    xtest::key(30, true);
    ASSERT_TRUE(xtest::waitFor([] { return isDown('A'); }));
    watch.reset();
    EXPECT_EQ(platform::keyState('A'), 0) << "nothing is watched";
    startWatch();
    EXPECT_TRUE(xtest::waitFor([] { return isDown('A'); }));
    xtest::key(30, false);
    EXPECT_TRUE(xtest::waitFor([] { return !isDown('A'); }));
}

TEST_P(KeyWatchTest, KeyReleasedWhileNothingWatchedIsUpForTheNextWatch) {
    xtest::key(31, true);
    ASSERT_TRUE(xtest::waitFor([] { return isDown('S'); }));
    watch.reset();
    xtest::key(31, false);
    startWatch();
    settle();
    EXPECT_FALSE(isDown('S'));
}

TEST_P(KeyWatchTest, ReleaseWhileAnotherProgramHoldsTheDeviceIsSeen) {
    // A program that grabs an input device itself (a virtual machine's window, a game) takes
    // it from its master for the grab: a key or button held before and released during the
    // grab must not stay down, nor come back when the device hierarchy or the pointer
    // mapping changes later (the server's own state of the master may still hold it).
    if (polling()) {
        GTEST_SKIP() << "the server's own state keeps it down until it is pressed again";
    }
    struct Case {
        bool keyboard;
        int code; // evdev key or X button
        int virtualKey;
    };
    for (const Case c : {Case{true, 32, 'D'}, Case{false, 1, platform::kVkLeftButton}}) {
        SCOPED_TRACE(c.virtualKey);
        const auto press = [c](bool down) {
            c.keyboard ? xtest::key(c.code, down) : xtest::button(c.code, down);
        };
        struct LeaveTheServerClean {
            // A press and release of its own clear it in the server's state too.
            ~LeaveTheServerClean() {
                xtest::grabXTestDevice(keyboard, false);
                release(true);
                release(false);
            }
            bool keyboard;
            std::function<void(bool)> release;
        } cleanUp{c.keyboard, press};
        press(true);
        ASSERT_TRUE(xtest::waitFor([c] { return isDown(c.virtualKey); }));
        ASSERT_TRUE(xtest::grabXTestDevice(c.keyboard, true));
        press(false);
        EXPECT_TRUE(xtest::waitFor([c] { return !isDown(c.virtualKey); }))
            << "released in the grab";
        ASSERT_TRUE(xtest::grabXTestDevice(c.keyboard, false));
        settle();
        EXPECT_FALSE(isDown(c.virtualKey));
        xtest::changeDeviceHierarchy();
        settle();
        EXPECT_FALSE(isDown(c.virtualKey)) << "after the device hierarchy changed";
        xtest::swapWheel(true);
        xtest::swapWheel(false);
        settle();
        EXPECT_FALSE(isDown(c.virtualKey)) << "after the pointer mapping changed";
    }
}

// Physical buttons: X numbers left 1, middle 2, right 3.
struct ButtonCase {
    int xButton;
    int virtualKey;
};
constexpr ButtonCase kButtonCases[] = {
    {1, platform::kVkLeftButton}, {3, platform::kVkRightButton}, {2, platform::kVkMiddleButton}};

TEST_P(KeyWatchTest, ButtonsHeldReadDownAndQuickTapsAreSeenOnce) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.xButton);
        xtest::button(c.xButton, true);
        ASSERT_TRUE(xtest::waitFor([&] { return isDown(c.virtualKey); }));
        xtest::button(c.xButton, false);
        ASSERT_TRUE(xtest::waitFor([&] { return !isDown(c.virtualKey); }));
        platform::keyState(c.virtualKey); // the press has been seen

        tap(c.xButton);
        settle();
        EXPECT_EQ(platform::keyState(c.virtualKey), 1) << "up, pressed since the last query";
        EXPECT_EQ(platform::keyState(c.virtualKey), 0) << "the press is reported once";
        for (const ButtonCase& other : kButtonCases) {
            EXPECT_EQ(platform::keyState(other.virtualKey), 0);
        }
    }
}

TEST_P(KeyWatchTest, SwappedButtonsMakeThePhysicalRightOneThePrimary) {
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped);
        xtest::swapButtons(swapped);
        EXPECT_TRUE(
            xtest::waitFor([swapped] { return platform::mouseButtonsSwapped() == swapped; }));
        const int primary = platform::physicalButtonKey(platform::MouseButton::kPrimary);
        const int secondary = platform::physicalButtonKey(platform::MouseButton::kSecondary);
        // XTest presses physical buttons: the user's primary one is the right one when swapped.
        const int primaryButton = swapped ? 3 : 1;
        xtest::button(primaryButton, true);
        EXPECT_TRUE(xtest::waitFor([&] { return isDown(primary); }));
        EXPECT_FALSE(isDown(secondary));
        xtest::button(primaryButton, false);
        EXPECT_TRUE(xtest::waitFor([&] { return !isDown(primary); }));
    }
}

TEST_P(KeyWatchTest, ButtonHeldWhenTheWatchStartsIsDownUnderEitherMapping) {
    // The watch's first look reads the core pointer, whose buttons are mapped ones.
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped);
        watch.reset();
        xtest::swapButtons(swapped);
        xtest::button(1, true);
        startWatch();
        EXPECT_TRUE(isDown(platform::kVkLeftButton));
        EXPECT_FALSE(isDown(platform::kVkRightButton));
        xtest::button(1, false);
        EXPECT_TRUE(xtest::waitFor([] { return !isDown(platform::kVkLeftButton); }));
    }
}

TEST_P(KeyWatchTest, WatchesMadeAndEndedOnManyThreadsLeaveOneThatWorks) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 25; ++i) {
                auto extra = std::make_unique<platform::InputWatch>();
                platform::keyState('A');
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_NE(x11::keyWatchThreadId(), 0) << "the test's own watch still runs";
    xtest::key(32, true);
    EXPECT_TRUE(xtest::waitFor([] { return isDown('D'); }));
    xtest::key(32, false);
    EXPECT_TRUE(xtest::waitFor([] { return !isDown('D'); }));
    watch.reset();
    EXPECT_EQ(x11::keyWatchThreadId(), 0);
    EXPECT_EQ(x11::keyWatchSource(), KeyWatchSource::kNone);
}

// The thread's user and system time in clock ticks, from /proc.
long threadTicks(int tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        return -1;
    }
    char line[1024] = {};
    const size_t size = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[size] = '\0';
    // Fields after the command name (which ends at the last ')'): state is field 3, utime 14
    // and stime 15.
    const char* p = std::strrchr(line, ')');
    long utime = 0;
    long stime = 0;
    if (!p || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime,
                          &stime) != 2) {
        return -1;
    }
    return utime + stime;
}

// Waits until `reader` has a change of `virtualKey`, collecting every change it reads.
bool waitForChange(platform::KeyChangeReader& reader, int virtualKey, bool down,
                   std::vector<platform::KeyChange>& seen) {
    return xtest::waitFor([&] {
        platform::KeyChange change;
        while (reader.peek(change)) {
            reader.pop();
            seen.push_back(change);
            if (change.virtualKey == virtualKey && change.down == down) {
                return true;
            }
        }
        return false;
    });
}

TEST_P(KeyWatchTest, ChangesArriveStampedInOrderBetweenTheMomentsAroundThem) {
    settle();
    platform::KeyChangeReader reader;
    struct Case {
        bool keyboard;
        int code; // evdev key or X button
        int virtualKey;
    };
    const Case cases[] = {{true, 30, 'A'},
                          {true, 54, 0xA1}, // a modifier's change names its side
                          {false, 1, platform::kVkLeftButton},
                          {false, 3, platform::kVkRightButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        const auto press = [c](bool down) {
            c.keyboard ? xtest::key(c.code, down) : xtest::button(c.code, down);
        };
        std::vector<platform::KeyChange> seen;
        const int64_t beforeDown = platform::monotonicNanoseconds();
        press(true);
        ASSERT_TRUE(waitForChange(reader, c.virtualKey, true, seen));
        const int64_t afterDown = platform::monotonicNanoseconds();
        press(false);
        ASSERT_TRUE(waitForChange(reader, c.virtualKey, false, seen));
        const int64_t afterUp = platform::monotonicNanoseconds();

        ASSERT_EQ(seen.size(), 2u) << "one press and one release, nothing else";
        EXPECT_TRUE(seen[0].down);
        EXPECT_GE(seen[0].time, beforeDown);
        EXPECT_LE(seen[0].time, afterDown);
        EXPECT_FALSE(seen[1].down);
        EXPECT_GE(seen[1].time, afterDown);
        EXPECT_LE(seen[1].time, afterUp);
    }
    EXPECT_FALSE(reader.missedSome());
}

INSTANTIATE_TEST_SUITE_P(Sources, KeyWatchTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Polling" : "RawEvents");
                         });

// The raw-event watch only: the fallback asks the server a thousand times a second by design.
TEST(KeyWatchIdle, ThreadSleepsWhileNoKeyMoves) {
    ASSERT_NE(xtest::display(), nullptr) << "this test needs an X display in $DISPLAY";
    platform::InputWatch watch;
    ASSERT_TRUE(xtest::waitFor([] { return x11::keyWatchSource() == KeyWatchSource::kRawEvents; }));
    const int tid = x11::keyWatchThreadId();
    ASSERT_NE(tid, 0);
    // Seconds to watch: ZABRIN_IDLE_SECONDS for a longer measurement.
    const char* seconds = std::getenv("ZABRIN_IDLE_SECONDS");
    const int watched = seconds ? std::atoi(seconds) : 1;
    const long before = threadTicks(tid);
    std::this_thread::sleep_for(std::chrono::seconds(watched));
    const long after = threadTicks(tid);
    ASSERT_GE(before, 0);
    std::printf("key watch thread: %ld ticks of %ld per second over %d s\n", after - before,
                sysconf(_SC_CLK_TCK), watched);
    EXPECT_LE(after - before, 1) << "no CPU while nothing moves";
}

TEST(KeyWatchWithoutDisplay, EveryKeyReadsUp) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    setenv("DISPLAY",
           ":"
           "9999",
           1);
    {
        platform::InputWatch watch;
        ASSERT_TRUE(
            xtest::waitFor([] { return x11::keyWatchSource() == KeyWatchSource::kNoDisplay; }));
        for (int vk : {0x41, 0x10, platform::kVkLeftButton, platform::kVkRightButton}) {
            EXPECT_EQ(platform::keyState(vk), 0);
        }
        EXPECT_GT(platform::screenWidth(), 0);
        EXPECT_GT(platform::screenHeight(), 0);
    }
    EXPECT_EQ(x11::keyWatchSource(), KeyWatchSource::kNone);
    if (display) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

} // namespace
