// The audio clock as the process calls show it, and the place of a stamped key change in a
// block. The host calls process once per block; the moments of those calls, read on a
// monotonic clock, jitter with the host's scheduling but follow the audio device's clock on
// average. A delay-locked loop (the second-order filter audio servers use for the same job)
// smooths them into an estimate of each block's start, and a change that happened during
// the previous block is placed one block later, at
// `frame = (change time - previous block's start) * rate`, so that every change has the
// same delay and keeps its own moment.
//
// While the calls do not keep time (the host renders offline or faster than real time, the
// system clock jumps, the host stalls, the rate changes) the clock says it is not steady and
// stays so until the loop has followed the calls again for a while; the caller then places
// changes at the block's start, as without the clock.
//
// Placement keeps the order of the changes and gives each its own frame: a change is never
// placed before the one read before it, nor on the same frame, so that a tap shorter than a
// block keeps its release after its press and a note never has zero length. A change that
// no longer fits in the block (it would need a frame past its end) is refused and waits for
// the next block, where it is placed first.
//
// Threads: the audio thread alone. Times are passed in (nanoseconds of a monotonic clock);
// nothing here allocates, locks or calls the system.
#pragma once

#include <cstdint>

namespace engine {

class AudioClock {
public:
    // How many blocks, and how long, the loop follows the calls without a fault before it is
    // steady: long enough for calls that come a little faster than the audio plays to show.
    static constexpr int kSettleBlocks = 16;
    static constexpr int64_t kSettleNanoseconds = 500'000'000;
    // The loop's bandwidth: low enough to average out a host's scheduling jitter, high enough
    // to follow a device clock that runs a little off the system's.
    static constexpr double kBandwidthHz = 1.5;
    // How far the device's rate may stray from the nominal rate before the calls count as
    // not keeping time (rendering faster than real time): as the loop estimates it, and on
    // average since the loop started (beside one block's jitter).
    static constexpr double kMaxRateError = 0.02;
    // The least error that counts as a jump or a stall, for very small blocks.
    static constexpr int64_t kMinFaultNanoseconds = 2'000'000;

    // Starts a block: `now` is the moment of the process call, `frames` its length. With
    // `offline` (the host says it renders offline), the clock is not steady.
    void beginBlock(int64_t now, double sampleRate, int32_t frames, bool offline);

    // Whether stamped changes can be placed at their moments in this block.
    bool steady() const { return running && settledBlocks >= kSettleBlocks && settledLongEnough; }

    // The frame of this block for a change stamped at `changeTime`, or false when the block
    // is full (the change belongs to the next block). When the clock is not steady, each
    // change takes the next frame from the block's start.
    bool place(int64_t changeTime, int32_t& frame);

    // Forgets the calls seen so far (the host stopped processing).
    void reset();

    // The loop's estimates for the current block, in nanoseconds; meaningful while steady.
    int64_t blockStart() const { return start; }
    int64_t previousBlockStart() const { return previousStart; }
    // The device's frame period as the loop follows it.
    double framePeriodNanoseconds() const { return framePeriod; }

private:
    void restart(int64_t now, double sampleRate, int32_t frames);

    bool running = false;
    int settledBlocks = 0;
    bool settledLongEnough = false;
    int64_t startedAt = 0;        // the call that started the loop
    int64_t framesSinceStart = 0; // the frames of the blocks since then, this one excluded
    double rate = 0.0;
    double framePeriod = 0.0; // nanoseconds per frame
    int64_t start = 0;        // this block's start as estimated
    int64_t previousStart = 0;
    int64_t predicted = 0;  // the next block's start as predicted
    int32_t lastFrames = 0; // the length of the block that `predicted` follows
    int32_t blockFrames = 0;
    int32_t nextFrame = 0; // the first frame still free in this block
};

} // namespace engine
