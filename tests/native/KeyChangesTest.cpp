// The ring of stamped key changes between a platform's watcher and the instances' audio
// threads: order, readers that each keep their place, a reader that falls behind, and a
// writer and a reader at full speed on two threads (torn or reordered changes would show).
#include "platform/KeyChanges.h"
#include "platform/headless/HeadlessInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using platform::KeyChange;
using platform::KeyChangeReader;

// Drains a reader: peek copies its oldest unread change without moving past it, and pop then steps
// over it, so the changes come back in the order they were written.
std::vector<KeyChange> readAll(KeyChangeReader& reader) {
    std::vector<KeyChange> changes;
    KeyChange change;
    while (reader.peek(change)) {
        changes.push_back(change);
        reader.pop();
    }
    return changes;
}

// A reader sees only the changes written after it was made: 'Q' at time 5 comes before both
// readers, so first reads four changes and second, made after 'A' down, reads three.
TEST(KeyChangesTest, ReadersSeeTheChangesWrittenSinceTheyStartedInOrder) {
    headless::injectKeyChange('Q', true, 5); // before either reader
    KeyChangeReader first;
    headless::injectKeyChange('A', true, 100);
    KeyChangeReader second;
    headless::injectKeyChange(0xA1, true, 150);
    headless::injectKeyChange('A', false, 200);
    headless::injectKeyChange(platform::kVkRightButton, false, 250);

    const std::vector<KeyChange> seen = readAll(first);
    ASSERT_EQ(seen.size(), 4u);
    const KeyChange expected[] = {
        {100, 'A', true}, {150, 0xA1, true}, {200, 'A', false}, {250, 2, false}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].time, expected[i].time) << i;
        EXPECT_EQ(seen[i].virtualKey, expected[i].virtualKey) << i;
        EXPECT_EQ(seen[i].down, expected[i].down) << i;
    }
    EXPECT_EQ(readAll(second).size(), 3u) << "each reader keeps its own place";
    EXPECT_TRUE(readAll(first).empty());
    EXPECT_FALSE(first.missedSome());
}

// Two peeks return the same change until a pop, and a pop with nothing unread does not step over
// the change written after it; skipAll leaves the reader past everything written so far.
TEST(KeyChangesTest, PeekLeavesAChangeForTheNextBlock) {
    KeyChangeReader reader;
    headless::injectKeyChange('S', true, 10);
    KeyChange change;
    ASSERT_TRUE(reader.peek(change));
    ASSERT_TRUE(reader.peek(change));
    EXPECT_EQ(change.virtualKey, 'S');
    reader.pop();
    EXPECT_FALSE(reader.peek(change));
    reader.pop(); // nothing to move past: the next change is still read
    headless::injectKeyChange('S', false, 20);
    ASSERT_TRUE(reader.peek(change));
    EXPECT_FALSE(change.down);
    headless::injectKeyChange('D', true, 30);
    reader.skipAll();
    EXPECT_FALSE(reader.peek(change));
}

// Writing ten more changes than the ring holds overwrites the ten oldest, times 1000 to 1009, so
// the reader goes on from 1010 and reads exactly kKeyChangeRingSize changes, ending at 1000 +
// total - 1.
TEST(KeyChangesTest, AReaderThatFallsBehindTheRingSaysSoAndGoesOnFromTheOldestHeld) {
    KeyChangeReader reader;
    const int total = static_cast<int>(platform::kKeyChangeRingSize) + 10;
    for (int i = 0; i < total; ++i) {
        headless::injectKeyChange('A', i % 2 == 0, 1000 + i);
    }
    const std::vector<KeyChange> seen = readAll(reader);
    EXPECT_TRUE(reader.missedSome());
    EXPECT_FALSE(reader.missedSome()) << "the mark is cleared once read";
    ASSERT_EQ(seen.size(), platform::kKeyChangeRingSize);
    EXPECT_EQ(seen.front().time, 1010);
    EXPECT_EQ(seen.back().time, 1000 + total - 1);
}

TEST(KeyChangesTest, AWriterAndAReaderOnTwoThreadsNeverTearOrReorderAChange) {
    // Each change's key and direction are derived from its time: a torn read shows.
    const auto keyOf = [](int64_t t) { return static_cast<int32_t>(1 + t % 250); };
    KeyChangeReader reader;
    constexpr int64_t kChanges = 200'000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int64_t t = 1; t <= kChanges; ++t) {
            headless::injectKeyChange(keyOf(t), t % 3 == 0, t);
        }
        done.store(true);
    });
    int64_t last = 0;
    int64_t read = 0;
    int faults = 0;
    KeyChange change;
    // Checking done before the last peek makes the loop drain once more after the writer stops, so
    // the final change, at time kChanges, is still read.
    while (!done.load() || reader.peek(change)) {
        while (reader.peek(change)) {
            faults += change.time <= last || change.virtualKey != keyOf(change.time) ||
                      change.down != (change.time % 3 == 0);
            last = change.time;
            ++read;
            reader.pop();
        }
    }
    writer.join();
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(last, kChanges) << "the last change is read";
    // The count matches kChanges only if the reader never fell a whole ring behind; after a miss,
    // only order and content are checked.
    if (!reader.missedSome()) {
        EXPECT_EQ(read, kChanges);
    }
}

// A thousand readings in a row never decrease, and the last one is above zero.
TEST(KeyChangesTest, TheClockIsMonotonic) {
    int64_t last = platform::monotonicNanoseconds();
    for (int i = 0; i < 1000; ++i) {
        const int64_t now = platform::monotonicNanoseconds();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GT(last, 0);
}

} // namespace
