// A key watch whose thread cannot be made (the process is out of threads or memory) leaves
// the keys reading up for as long as it lives, and the next first watch starts the thread.
// Its own program: the replaced global operator new fails the next allocation on request,
// which is std::thread's state for the watch.
#include "ReplacedNew.h"
#include "platform/Input.h"
#include "platform/x11/KeyWatch.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(WatchStartTest, AThreadThatCannotBeMadeLeavesKeysUpAndTheNextWatchStartsIt) {
    { platform::InputWatch warmUp; } // the watch's own records exist from here on
    ASSERT_EQ(x11::keyWatchThreadId(), 0);

    {
        replaced_new::failAt(1);
        std::optional<platform::InputWatch> starved; // in place: no allocation of its own
        EXPECT_NO_THROW(starved.emplace());
        EXPECT_FALSE(replaced_new::armed()) << "the watch made no allocation to fail";
        EXPECT_EQ(x11::keyWatchThreadId(), 0);
        EXPECT_EQ(x11::keyWatchSource(), x11::KeyWatchSource::kNone);
        EXPECT_EQ(platform::keyState('A'), 0);
    }

    platform::InputWatch next;
    EXPECT_NE(x11::keyWatchThreadId(), 0) << "the next first watch has its thread";
    EXPECT_NE(x11::keyWatchSource(), x11::KeyWatchSource::kNone);
}

} // namespace
