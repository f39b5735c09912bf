// Waiting for something to happen, in every kind of test: `waitUntil` polls a condition at a
// short interval until it holds or a cap has passed. The cap is a guard against a hang, never
// a measure of speed: it sits far above what the wait takes on an idle machine, so that a
// sanitizer build on two cores with a load of ten or more still comes through, and a test
// that hangs still ends. How long things take is the benchmark script's to print
// (scripts/bench.sh), not a test's to judge.
//
// Threads: any; the condition runs on the calling thread.
#pragma once

#include <chrono>
#include <thread>

namespace test_wait {

// The cap of a wait for what must happen: some hundred times what it takes on an idle machine.
constexpr std::chrono::milliseconds kHangGuard{10000};
// How often a condition is asked.
constexpr std::chrono::milliseconds kPollInterval{1};

// Asks `condition` until it holds (true) or `timeout` has passed (false). The condition is
// asked once more at the end, so a wait that the machine held past its cap still sees what
// happened meanwhile.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds timeout = kHangGuard,
               std::chrono::milliseconds interval = kPollInterval) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return condition();
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace test_wait
