// The audio callback's cost with all 62 keys assigned and none changing, with five keys
// changing in every block (all of a block's messages go to the host), beside the cost of
// the 62 key-state reads alone that it cannot avoid. Run:
// build/native/tests/native/zabrin_benchmarks
#include "PluginObject.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/ModuleEntry.h"

#include <benchmark/benchmark.h>

namespace {

intptr_t VSTCALL silentHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 2400 : 1;
}

void ProcessReplacingIdleKeys(benchmark::State& state) {
    headless::reset();
    vst::AEffect* effect = zabrinMain(silentHost);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effSetProgram, 0, 2, nullptr, 0.0f); // every key a note
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, nullptr, 128);
    }
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(ProcessReplacingIdleKeys);

// Five keys pressed together in one block and released together in the next: five Note Ons
// or five note-offs every callback.
void ProcessReplacingFiveKeysChanging(benchmark::State& state) {
    headless::reset();
    vst::AEffect* effect = zabrinMain(silentHost);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effSetProgram, 0, 2, nullptr, 0.0f); // every key a note
    const int chord[] = {'A', 'S', 'D', 'F', 'G'};
    bool down = false;
    for (auto _ : state) {
        down = !down;
        for (int code : chord) {
            headless::setKeyDown(code, down);
        }
        effect->processReplacing(effect, nullptr, nullptr, 128);
    }
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(ProcessReplacingFiveKeysChanging);

// The fixed cost of a callback: the keyboard switched off, so no key is read.
void ProcessReplacingKeyboardOff(benchmark::State& state) {
    headless::reset();
    vst::AEffect* effect = zabrinMain(silentHost);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    auto& plugin = testing_plugin::performerOf(effect);
    plugin.setParameter(core::kParamKeyboardOn, 0.0f);
    plugin.setProgram(0);
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, nullptr, 128);
    }
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(ProcessReplacingKeyboardOff);

void KeyReadsAlone(benchmark::State& state) {
    headless::reset();
    vst::AEffect* effect = zabrinMain(silentHost);
    auto& plugin = testing_plugin::performerOf(effect);
    int codes[62];
    for (int k = 0; k < 62; ++k) {
        codes[k] = plugin.parameterDescriptor(core::kQwertyFirst + k)->code;
    }
    for (auto _ : state) {
        for (int code : codes) {
            benchmark::DoNotOptimize(platform::keyState(code));
        }
    }
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(KeyReadsAlone);

} // namespace

BENCHMARK_MAIN();
