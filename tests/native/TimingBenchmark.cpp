// How late a key's Note On lands in the audio timeline, and how much that lateness spreads:
// a host that calls process on a steady clock (one block every block's length of real time)
// while a second thread presses a key at random phases of the blocks, as a player would.
// For each press it takes the delay from the press to the event's place in the audio
// timeline (the start of the block that carries it, plus its frame), and reports the median,
// the spread (95th minus 5th percentile) and the worst.
//
// A skeleton for now: the key is pressed through the headless platform (its key state for
// the per-block reads, and a stamped change in the ring for the moment it happened), and the
// plug-in places every event at the start of its block, so the figures are those of "block
// start": a spread of about one block. Once the MIDI path places stamped changes, the same
// run reports the steady placement beside them; the pressing then moves to XTest and to
// SendInput under Wine (tests/x11, tests/wine), whose watchers stamp real key events.
//
// Run: build/native/tests/native/zabrin_timing_benchmark [frames per block] [presses]
#include "platform/KeyChanges.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/ModuleEntry.h"

#include "BlockMidi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kKeyA = 'A'; // note 60 in the first factory program

// Note Ons of the current block, by frame, as the host callback saw them.
std::mutex eventsMutex;
std::vector<int32_t> noteOnFrames;

intptr_t VSTCALL host(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    if (opcode == vst::audioMasterVersion) {
        return 2400;
    }
    if (opcode == vst::audioMasterProcessEvents) {
        block_midi::forEachEvent(ptr, [](const block_midi::Event& e) {
            if (e.isMidi() && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0) {
                std::lock_guard<std::mutex> lock(eventsMutex);
                noteOnFrames.push_back(e.deltaFrames);
            }
        });
    }
    return 1;
}

double percentile(const std::vector<double>& sorted, double p) {
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * (sorted.size() - 1)))];
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 256;
    const int presses = argc > 2 ? std::atoi(argv[2]) : 200;
    if (frames <= 0 || presses <= 0) {
        std::fprintf(stderr, "usage: %s [frames per block] [presses]\n", argv[0]);
        return 2;
    }
    headless::reset();
    vst::AEffect* effect = zabrinMain(host);
    effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect->dispatcher(effect, vst::effSetBlockSize, 0, frames, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);

    const auto blockLength = std::chrono::nanoseconds(static_cast<int64_t>(frames * 1e9 / kRate));
    // Each press lasts a few blocks and is followed by a random pause, so its phase against
    // the blocks is random.
    const auto held = blockLength * 3;
    std::atomic<bool> pressing{true};
    std::vector<int64_t> pressTimes; // written by the presser, read once it has ended
    std::thread presser([&] {
        std::mt19937 random(29);
        std::uniform_int_distribution<int64_t> pause(blockLength.count() * 2,
                                                     blockLength.count() * 5);
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(pause(random)));
            const int64_t now = platform::monotonicNanoseconds();
            headless::setKeyDown(kKeyA, true);
            headless::injectKeyChange(kKeyA, true, now);
            pressTimes.push_back(now);
            std::this_thread::sleep_for(held);
            headless::setKeyDown(kKeyA, false);
            headless::injectKeyChange(kKeyA, false, platform::monotonicNanoseconds());
        }
        pressing.store(false);
    });

    // The steady clock: block k starts k block lengths after the first.
    std::vector<int64_t> noteTimes;
    std::vector<double> lateness; // of each process call against the steady clock, ms
    const auto first = std::chrono::steady_clock::now() + blockLength;
    const int64_t firstStart = platform::monotonicNanoseconds() + blockLength.count();
    // Until the presser is done, and a few blocks more for its last release.
    int64_t blocksAfter = 0;
    for (int64_t k = 0; blocksAfter < 4; ++k) {
        if (!pressing.load()) {
            ++blocksAfter;
        }
        std::this_thread::sleep_until(first + blockLength * k);
        lateness.push_back((std::chrono::steady_clock::now() - (first + blockLength * k)).count() /
                           1e6);
        effect->processReplacing(effect, nullptr, nullptr, frames);
        std::lock_guard<std::mutex> lock(eventsMutex);
        for (int32_t frame : noteOnFrames) {
            noteTimes.push_back(firstStart + k * blockLength.count() +
                                static_cast<int64_t>(frame * 1e9 / kRate));
        }
        noteOnFrames.clear();
    }
    presser.join();
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);

    // Each Note On belongs to the last press before it; a press that none follows was lost
    // (a block came later than the whole press lasted).
    std::vector<double> delays;
    size_t press = 0;
    for (int64_t note : noteTimes) {
        while (press + 1 < pressTimes.size() && pressTimes[press + 1] <= note) {
            ++press;
        }
        if (press < pressTimes.size() && pressTimes[press] <= note) {
            delays.push_back((note - pressTimes[press]) / 1e6);
        }
    }
    if (delays.empty()) {
        std::printf("no press reached the host\n");
        return 1;
    }
    std::sort(lateness.begin(), lateness.end());
    std::printf("process calls late against the steady clock: median %.2f ms, worst %.2f ms\n",
                percentile(lateness, 0.5), lateness.back());
    std::sort(delays.begin(), delays.end());
    std::printf("%d frames at %.0f Hz (a block is %.2f ms), %zu presses, %zu reached the host\n",
                frames, kRate, frames * 1e3 / kRate, pressTimes.size(), delays.size());
    std::printf("%-12s %10s %10s %10s\n", "timing", "median ms", "spread ms", "worst ms");
    std::printf("%-12s %10.2f %10.2f %10.2f\n", "block start", percentile(delays, 0.5),
                percentile(delays, 0.95) - percentile(delays, 0.05), delays.back());
    std::printf("%-12s %10s\n", "steady", "(the MIDI path does not place events yet)");
    return 0;
}
