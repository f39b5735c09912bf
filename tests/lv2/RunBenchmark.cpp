// The LV2 edition's run beside the VST edition's processReplacing, in one program on the same
// machine: each loaded as its hosts load it (the bundle through lilv, zabrin.so with dlopen
// and its entry), every computer key carrying a note ("Semitones"), all 62 keys up and none
// changing, blocks of 256 frames. Run on an X display:
// DISPLAY=:N build/linux/tests/lv2/zabrin_lv2_benchmarks
#include "LilvHost.h"
#include "vst2/VstAbi.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <stdexcept>

namespace {

constexpr uint32_t kFrames = 256;
constexpr int32_t kSemitones = 2; // the program, and the preset, in which every key plays

intptr_t VSTCALL silentHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 2400 : 1;
}

void Lv2RunIdleKeys(benchmark::State& state) {
    lv2_test::LilvHost host;
    if (!host.instance()) {
        state.SkipWithError("the bundle does not load");
        return;
    }
    // Every key a note, as the "Semitones" preset sets the ports: key k plays 36 + k.
    for (int k = 0; k < 62; ++k) {
        const uint32_t port = host.portIndex("key_backtick_note") + static_cast<uint32_t>(k);
        host.control(port) = static_cast<float>(36 + k);
    }
    host.activate();
    for (auto _ : state) {
        host.runOnly(kFrames);
    }
    host.deactivate();
}
BENCHMARK(Lv2RunIdleKeys);

void VstProcessReplacingIdleKeys(benchmark::State& state) {
    void* library = dlopen(ZABRIN_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<vst::AEffect* (*)(vst::HostCallback)>(
                               dlsym(library, "VSTPluginMain"))
                         : nullptr;
    vst::AEffect* effect = entry ? entry(silentHost) : nullptr;
    if (!effect) {
        state.SkipWithError("zabrin.so does not load");
        return;
    }
    effect->dispatcher(effect, vst::effSetProgram, 0, kSemitones, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, nullptr, kFrames);
    }
    effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}
BENCHMARK(VstProcessReplacingIdleKeys);

} // namespace

BENCHMARK_MAIN();
