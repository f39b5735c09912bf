#include "engine/AudioClock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kNanosecondsPerSecond = 1e9;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrtTwo = 1.4142135623730951;

} // namespace

void AudioClock::reset() {
    running = false;
    settledBlocks = 0;
    settledLongEnough = false;
    blockFrames = 0;
    nextFrame = 0;
}

void AudioClock::restart(int64_t now, double sampleRate, int32_t frames) {
    running = true;
    settledBlocks = 0;
    settledLongEnough = false;
    startedAt = now;
    framesSinceStart = 0;
    rate = sampleRate;
    framePeriod = kNanosecondsPerSecond / sampleRate;
    start = now;
    previousStart = now;
    lastFrames = frames;
    predicted = now + std::llround(frames * framePeriod);
}

void AudioClock::beginBlock(int64_t now, double sampleRate, int32_t frames, bool offline) {
    blockFrames = std::max(frames, int32_t{0});
    nextFrame = 0;
    if (offline || frames <= 0 || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) {
        reset();
        return;
    }
    if (!running || sampleRate != rate) {
        restart(now, sampleRate, frames);
        return;
    }
    // The error of the prediction, measured over the previous block.
    const double error = static_cast<double>(now - predicted);
    const double lastDuration = lastFrames * framePeriod;
    const double faultLimit =
        std::max(lastFrames * kNanosecondsPerSecond / rate, double(kMinFaultNanoseconds));
    if (std::fabs(error) > faultLimit) {
        // A jump of the clock, a stall, or calls that come faster than the audio plays.
        restart(now, sampleRate, frames);
        return;
    }
    framesSinceStart += lastFrames;
    const double omega = kTwoPi * kBandwidthHz * lastDuration / kNanosecondsPerSecond;
    previousStart = start;
    start = predicted;
    framePeriod += omega * omega * error / lastFrames;
    predicted = start + std::llround(kSqrtTwo * omega * error + frames * framePeriod);
    lastFrames = frames;
    const double nominalPeriod = kNanosecondsPerSecond / rate;
    // The loop follows a rate a little off quickly; the average since it started shows
    // calls that run ahead more slowly than the loop takes them up.
    const double elapsed = static_cast<double>(now - startedAt);
    const double played = framesSinceStart * nominalPeriod;
    if (std::fabs(framePeriod / nominalPeriod - 1.0) > kMaxRateError ||
        std::fabs(played - elapsed) > kMaxRateError * elapsed + faultLimit) {
        restart(now, sampleRate, frames);
        return;
    }
    settledLongEnough = elapsed >= kSettleNanoseconds;
    if (settledBlocks < kSettleBlocks) {
        ++settledBlocks;
    }
}

bool AudioClock::place(int64_t changeTime, int32_t& frame) {
    if (nextFrame >= blockFrames) {
        return false;
    }
    int32_t at = nextFrame;
    if (steady()) {
        const double offset =
            static_cast<double>(changeTime - previousStart) * rate / kNanosecondsPerSecond;
        // Compared as doubles: a stamp far from the block must not overflow the conversion.
        if (offset >= blockFrames - 1) {
            at = blockFrames - 1;
        } else if (offset > nextFrame) {
            at = static_cast<int32_t>(offset);
        }
    }
    frame = at;
    nextFrame = at + 1;
    return true;
}

} // namespace engine
