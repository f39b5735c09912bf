// zabrin-host: runs the plug-in outside a DAW. Loads the DLL as a host does, prints what the
// plug-in declares, clocks its audio callback from a thread of its own, calls the editor's
// idle about 30 times a second from the main thread (the mouse is polled there) and prints
// every MIDI message the plug-in sends, until Ctrl+C, --seconds or the end of --demo.
#include "AudioClock.h"
#include "Declaration.h"
#include "Demo.h"
#include "HostOptions.h"
#include "InputInjector.h"
#include "MidiText.h"
#include "PluginLoader.h"

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using host::PluginInstance;

constexpr double kIdleHz = 30;
constexpr int kTailMs = 300; // after the demo's last step: queued releases still arrive
const char* const kWindowClass = "ZabrinHostEditor";

std::atomic<bool> stopRequested{false};

BOOL WINAPI onConsoleControl(DWORD) {
    stopRequested.store(true);
    return TRUE;
}

LRESULT CALLBACK editorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        stopRequested.store(true);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// zabrin.dll next to the host, else where the build tree puts it (build/<preset>/src).
std::string defaultDllPath() {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    const std::string candidates[] = {dir + "zabrin.dll", dir + "..\\..\\src\\zabrin.dll"};
    for (const std::string& candidate : candidates) {
        if (fileExists(candidate)) {
            return candidate;
        }
    }
    return candidates[0];
}

// A top-level window holding the editor, sized to the editor's rectangle. Null when the
// plug-in has no editor.
HWND openEditor(PluginInstance& plugin) {
    vst::ERect* rect = nullptr;
    if (!(plugin.effect()->flags & vst::effFlagsHasEditor) ||
        plugin.dispatch(vst::effEditGetRect, 0, 0, &rect) == 0 || !rect) {
        std::printf("-- the plug-in has no editor\n");
        return nullptr;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = editorWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, rect->right - rect->left, rect->bottom - rect->top};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowA(kWindowClass, "Zabrin", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        std::printf("-- cannot create a window for the editor\n");
        return nullptr;
    }
    plugin.dispatch(vst::effEditOpen, 0, 0, window);
    ShowWindow(window, SW_SHOW);
    return window;
}

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Prints the MIDI and the parameter changes that reached the host. A held mouse button
// sends its value on every audio callback: a run of identical messages is shown once, with
// a count when the run ends.
class TrafficPrinter {
public:
    explicit TrafficPrinter(double rate) : sampleRate(rate) {}

    void print(host::HostRecorder& recorder) {
        for (const host::HostCallRecord& call : recorder.takeCalls()) {
            if (call.opcode == vst::audioMasterAutomate) {
                endRun();
                std::printf("-- parameter %d set to %g\n", call.index, call.opt);
            }
        }
        for (const host::MidiRecord& midi : recorder.takeMidi()) {
            if (repeats >= 0 && midi.bytes == last) {
                ++repeats;
                continue;
            }
            endRun();
            const double seconds = static_cast<double>(midi.sampleTime) / sampleRate;
            std::printf("%9.3f  %s\n", seconds, host::formatMidi(midi.bytes).c_str());
            last = midi.bytes;
            repeats = 0;
        }
        std::fflush(stdout);
    }

    void endRun() {
        if (repeats > 0) {
            std::printf("           (the same, %d more times)\n", repeats);
        }
        repeats = -1;
    }

private:
    double sampleRate;
    std::array<uint8_t, 4> last{};
    int repeats = -1; // -1: nothing printed yet in this run
};

} // namespace

int main(int argc, char** argv) {
    host::HostOptions options;
    std::string error;
    if (!host::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "zabrin-host: %s\n\n%s", error.c_str(), host::usageText().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", host::usageText().c_str());
        return 0;
    }

    const std::string path = options.dll.empty() ? defaultDllPath() : options.dll;
    host::PluginLibrary library;
    if (!library.load(path, error)) {
        std::fprintf(stderr, "zabrin-host: %s\n", error.c_str());
        return 1;
    }
    host::HostRecorder recorder;
    std::unique_ptr<PluginInstance> plugin = PluginInstance::create(library.entry(), recorder);
    if (!plugin) {
        std::fprintf(stderr, "zabrin-host: %s: `main` made no instance\n", path.c_str());
        return 1;
    }
    plugin->dispatch(vst::effOpen);
    plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sampleRate));
    plugin->dispatch(vst::effSetBlockSize, 0, options.blockSize);
    plugin->dispatch(vst::effMainsChanged, 0, 1);

    std::printf("Plug-in     %s\n", path.c_str());
    host::printDeclaration(*plugin, stdout);
    recorder.takeCalls(); // the start-up calls are not news

    HWND editorWindow = options.editor ? openEditor(*plugin) : nullptr;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    timeBeginPeriod(1);

    host::AudioClock clock(*plugin, options.sampleRate, options.blockSize);
    clock.start();
    std::printf("-- processReplacing at %g Hz, %d frames per block; %s\n", options.sampleRate,
                options.blockSize,
                options.demo ? "demo session"
                             : (options.seconds > 0 ? "running for --seconds" : "Ctrl+C stops"));
    std::fflush(stdout);

    std::unique_ptr<host::InputInjector> input;
    std::unique_ptr<host::DemoRunner> demo;
    if (options.demo) {
        input = std::make_unique<host::InputInjector>();
        demo = std::make_unique<host::DemoRunner>(*plugin, *input, stdout);
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto tick =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kIdleHz));
    auto next = started;
    double demoEndMs = -1;
    TrafficPrinter printer(options.sampleRate);
    while (!stopRequested.load()) {
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (options.seconds > 0 && elapsedMs >= options.seconds * 1000) {
            break;
        }
        if (demo && demoEndMs < 0 && !demo->advance(elapsedMs)) {
            demoEndMs = elapsedMs;
        }
        if (demoEndMs >= 0 && elapsedMs >= demoEndMs + kTailMs) {
            break;
        }
        plugin->dispatch(vst::effEditIdle);
        pumpMessages();
        printer.print(recorder);
        next += tick;
        std::this_thread::sleep_until(next);
    }

    if (input) {
        // Whatever the script still held goes up while the clock runs, so the plug-in sends
        // the releases (a mouse release is noticed by the editor's idle).
        input->releaseAll();
        plugin->dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    clock.stop();
    printer.print(recorder);
    printer.endRun();
    timeEndPeriod(1);

    plugin->dispatch(vst::effMainsChanged, 0, 0);
    if (editorWindow) {
        plugin->dispatch(vst::effEditClose);
        DestroyWindow(editorWindow);
    }
    plugin->close();
    std::printf("-- stopped after %lld audio blocks: switched off, %splug-in closed\n",
                static_cast<long long>(clock.blocks()), editorWindow ? "editor closed, " : "");
    return 0;
}
