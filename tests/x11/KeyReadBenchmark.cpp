// The audio callback's cost on X11 with all 62 keys assigned and none changing, beside the
// cost of the 62 key-state reads it makes (loads from the key watch's bitmap) and, for
// scale, of one request to the X server such as the keymap query those reads replace.
// Run on an X display: DISPLAY=:N build/linux/tests/x11/zabrin_x11_benchmarks
#include "PluginObject.h"
#include "core/ParamIndex.h"
#include "platform/Input.h"
#include "vst2/ModuleEntry.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

namespace {

intptr_t VSTCALL silentHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 2400 : 1;
}

vst::AEffect* load() {
    vst::AEffect* effect = zabrinMain(silentHost);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    return effect;
}

void close(vst::AEffect* effect) {
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

void ProcessReplacingIdleKeys(benchmark::State& state) {
    vst::AEffect* effect = load();
    effect->dispatcher(effect, vst::effSetProgram, 0, 2, nullptr, 0.0f); // every key a note
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, nullptr, 128);
    }
    close(effect);
}
BENCHMARK(ProcessReplacingIdleKeys);

// The fixed cost of a callback: the keyboard switched off, so no key is read.
void ProcessReplacingKeyboardOff(benchmark::State& state) {
    vst::AEffect* effect = load();
    auto& plugin = testing_plugin::performerOf(effect);
    plugin.setParameter(core::kParamKeyboardOn, 0.0f);
    plugin.setProgram(0);
    for (auto _ : state) {
        effect->processReplacing(effect, nullptr, nullptr, 128);
    }
    close(effect);
}
BENCHMARK(ProcessReplacingKeyboardOff);

void KeyReadsAlone(benchmark::State& state) {
    vst::AEffect* effect = load(); // its watch runs, as while a host plays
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
    close(effect);
}
BENCHMARK(KeyReadsAlone);

// What a single read of the keys from the server would cost instead: one round trip.
void XQueryKeymapRoundTrip(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    char keys[32];
    for (auto _ : state) {
        XQueryKeymap(display, keys);
        benchmark::DoNotOptimize(keys);
    }
    XCloseDisplay(display);
}
BENCHMARK(XQueryKeymapRoundTrip);

} // namespace

int main(int argc, char** argv) {
    // Held for the whole run: an Xvfb whose last client leaves resets itself, and refuses the
    // connections made meanwhile (the next benchmark's watch among them).
    Display* keepAlive = XOpenDisplay(nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (keepAlive) {
        XCloseDisplay(keepAlive);
    }
    return 0;
}
