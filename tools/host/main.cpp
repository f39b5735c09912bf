// zabrin-host: plays the plug-in without a DAW. Loads the DLL as a host does, holds its
// editor in a window with a live MIDI monitor under it, clocks its audio callback from a
// thread of its own, calls the editor's idle about 30 times a second from the window's
// message loop (the plug-in reads the mouse there), passes the MIDI on to a MIDI output port
// if asked, and keeps the user's programs in a bank file. Its menus choose the port, the
// channel, the program and the bank, and it remembers them between runs. It stops when the
// window is closed, on Ctrl+C, after --seconds or at the end of --demo, and leaves nothing
// sounding.
#include "AudioClock.h"
#include "Declaration.h"
#include "Demo.h"
#include "HostBank.h"
#include "HostController.h"
#include "HostOptions.h"
#include "HostVersion.h"
#include "HostWindow.h"
#include "InputInjector.h"
#include "MidiPort.h"
#include "MidiRouter.h"
#include "MonitorText.h"
#include "PluginLoader.h"
#include "SettingsFile.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using host::PluginInstance;
using SteadyClock = std::chrono::steady_clock;

constexpr double kIdleHz = 30;
constexpr int kDemoTailMs = 300;    // after the script's last step: queued releases still arrive
constexpr int kReleaseWaitMs = 100; // for the plug-in to send what injected releases end
constexpr int kSettleMs = 200;      // for a new window's first messages

std::atomic<bool> stopRequested{false};
HANDLE shutDown = nullptr; // set once the plug-in is closed

BOOL WINAPI onConsoleControl(DWORD event) {
    stopRequested.store(true);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process when this returns: let the way out finish first.
        WaitForSingleObject(shutDown, 5000);
    }
    return TRUE;
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string besideHost(const std::string& name) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    return dir.substr(0, dir.find_last_of("\\/") + 1) + name;
}

// zabrin.dll next to the host, else in the release's folder for this host's word size, else
// where the build tree puts it (build/<preset>/src).
std::string defaultDllPath() {
    const char* const releaseFolder = sizeof(void*) == 8 ? "64-bit\\" : "32-bit\\";
    const std::string candidates[] = {besideHost("zabrin.dll"),
                                      besideHost(std::string(releaseFolder) + "zabrin.dll"),
                                      besideHost("..\\..\\src\\zabrin.dll")};
    for (const std::string& candidate : candidates) {
        if (fileExists(candidate)) {
            return candidate;
        }
    }
    return candidates[0];
}

void warn(const std::string& line) {
    std::fprintf(stderr, "zabrin-host: %s\n", line.c_str());
}

// The remembered port, if it is still there; otherwise none, with a word why.
std::unique_ptr<host::MidiOutputPort> openRemembered(const std::string& name,
                                                     std::string& message) {
    const std::vector<std::string> ports = host::midiOutputPorts();
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i] == name) {
            std::string error;
            auto port = host::MidiOutputPort::open(std::to_string(i), error);
            if (!port) {
                message =
                    "the remembered MIDI out port cannot be opened: " + error + "; MIDI out: none";
            }
            return port;
        }
    }
    message = "the remembered MIDI out port \"" + name + "\" is not here; MIDI out: none";
    return nullptr;
}

int listPorts() {
    const std::vector<std::string> ports = host::midiOutputPorts();
    if (ports.empty()) {
        std::printf("There are no MIDI output ports on this machine.\n");
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        std::printf("%3zu  %s\n", i, ports[i].c_str());
    }
    return 0;
}

// What the host shows: status lines always on standard output, MIDI there with --print, and
// both in the window's monitor.
class Display {
public:
    Display(bool printMidi, double sampleRate) : print(printMidi), text(sampleRate) {}

    void attach(host::HostWindow* hostWindow) { window = hostWindow; }

    void status(const std::string& line) {
        flushRun();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (window) {
            window->addLines({line});
        }
    }

    void midi(const std::vector<host::MidiRecord>& records) { show(text.lines(records)); }
    void flushRun() { show(text.endRun()); }

private:
    void show(const std::vector<std::string>& lines) {
        if (lines.empty()) {
            return;
        }
        if (print) {
            for (const std::string& line : lines) {
                std::printf("%s\n", line.c_str());
            }
            std::fflush(stdout);
        }
        if (window) {
            window->addLines(lines);
        }
    }

    bool print;
    host::MonitorText text;
    host::HostWindow* window = nullptr;
};

// The editor's size, or 0 x 0 for a plug-in without one.
void editorSize(PluginInstance& plugin, int& width, int& height) {
    vst::ERect* rect = nullptr;
    width = height = 0;
    if ((plugin.effect()->flags & vst::effFlagsHasEditor) &&
        plugin.dispatch(vst::effEditGetRect, 0, 0, &rect) != 0 && rect) {
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
    }
}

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
    if (options.version) {
        std::printf("zabrin-host %s\n", ZABRIN_HOST_VERSION);
        return 0;
    }
    if (options.listPorts) {
        return listPorts();
    }
    // What the user chose in earlier runs; the command line overrides it for this run.
    host::HostSettings remembered;
    std::string message;
    if (!host::loadSettings(remembered, message)) {
        warn(message);
    }
    std::vector<std::string> startLines; // for the monitor, once it exists

    // The port first: a wrong name should not wait for the plug-in.
    std::unique_ptr<host::MidiOutputPort> port;
    if (!options.midiOut.empty()) {
        port = host::MidiOutputPort::open(options.midiOut, error);
        if (!port) {
            std::fprintf(stderr, "zabrin-host: %s\n", error.c_str());
            return 1;
        }
    } else if (!remembered.port.empty()) {
        port = openRemembered(remembered.port, message);
        if (!port) {
            warn(message);
            startLines.push_back("-- " + message);
        }
    }

    const std::string path = options.dll.empty() ? defaultDllPath() : options.dll;
    host::PluginLibrary library;
    if (!library.load(path, error)) {
        std::fprintf(stderr, "zabrin-host: %s\n", error.c_str());
        return 1;
    }
    host::HostRecorder recorder;
    host::MidiRouter router(port.get());
    router.setChannel((options.channel > 0 ? options.channel : remembered.channel) - 1, 0);
    recorder.setMidiSink(&router);
    std::unique_ptr<PluginInstance> plugin = PluginInstance::create(library.entry(), recorder);
    if (!plugin) {
        std::fprintf(stderr, "zabrin-host: %s: `main` made no instance\n", path.c_str());
        return 1;
    }
    plugin->dispatch(vst::effOpen);
    plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(options.sampleRate));
    plugin->dispatch(vst::effSetBlockSize, 0, options.blockSize);

    Display display(options.print || options.demo, options.sampleRate);
    std::printf("Plug-in     %s\n", path.c_str());
    std::string bankPath = options.bank;
    if (!options.bank.empty()) {
        if (host::loadBank(options.bank, *plugin, message) == host::BankLoad::kRefused) {
            std::fprintf(stderr, "zabrin-host: %s\n", message.c_str());
            plugin->close();
            return 1;
        }
        display.status("-- " + message);
    } else if (!remembered.bank.empty()) {
        // The last bank, if it is still there and sound; otherwise the plug-in's own
        // programs, and the bank is forgotten (and never written over).
        const host::BankLoad loaded = host::loadBank(remembered.bank, *plugin, message);
        if (loaded == host::BankLoad::kLoaded) {
            bankPath = remembered.bank;
            display.status("-- " + message);
        } else {
            message = "the last bank is not used: " +
                      (loaded == host::BankLoad::kNoFile ? remembered.bank + " is gone" : message);
            warn(message);
            startLines.push_back("-- " + message);
            remembered.bank.clear();
        }
    }
    if (options.info) {
        host::printDeclaration(*plugin, stdout);
    }

    int width = 0;
    int height = 0;
    editorSize(*plugin, width, height);
    std::unique_ptr<host::HostWindow> window =
        host::HostWindow::create(width, height, remembered.placed ? &remembered.windowX : nullptr,
                                 remembered.placed ? &remembered.windowY : nullptr, error);
    if (!window) {
        std::fprintf(stderr, "zabrin-host: %s\n", error.c_str());
        plugin->close();
        return 1;
    }
    display.attach(window.get());
    window->addLines(startLines);
    const bool portOpen = port != nullptr;
    const std::string portName = port ? port->name() : "";
    auto controller = std::make_unique<host::HostController>(
        *plugin, router, *window, std::move(port), remembered, bankPath,
        [&](const std::string& line) { display.status(line); });
    window->setMenuSource([&] { return controller->menuState(); });
    window->setCommandHandler([&](int id) { controller->command(id); });
    // While the editor follows a held mouse button it does not return to the message loop,
    // but lets the host idle: the monitor keeps up there.
    const DWORD mainThread = GetCurrentThreadId();
    recorder.setIdleHandler([&] {
        if (GetCurrentThreadId() == mainThread) {
            display.midi(router.takeMonitored());
        }
    });
    const bool editorOpen =
        width > 0 && plugin->dispatch(vst::effEditOpen, 0, 0, window->handle()) != 0;
    if (!editorOpen) {
        display.status("-- the plug-in shows no editor: the window is a monitor only");
    }
    // A window's first focus makes Wine bring its key state in line with the X server's,
    // which lets go of keys injected just before: the demo (and anything else that injects
    // keys) starts only once the window has had its first messages.
    for (const auto settled = SteadyClock::now() + std::chrono::milliseconds(kSettleMs);
         SteadyClock::now() < settled;) {
        host::HostWindow::pump(10);
    }

    shutDown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(nullptr, FALSE); // Ctrl+C too, in a process group of its own
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    timeBeginPeriod(1);
    router.start();
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    host::AudioClock clock(*plugin, options.sampleRate, options.blockSize);
    clock.setAfterBlock([&router] { router.wake(); });
    clock.start();
    char running[160];
    std::snprintf(running, sizeof(running), "-- processReplacing at %g Hz, %d frames per block; %s",
                  options.sampleRate, options.blockSize,
                  options.demo
                      ? "demo session"
                      : (options.seconds > 0 ? "running for --seconds"
                                             : "close the window or press Ctrl+C to stop"));
    display.status(running);
    display.status(portOpen ? "-- MIDI out: " + portName
                            : "-- no MIDI output port: the host is a monitor only");
    display.status("-- channel " + std::to_string(router.channel() + 1));

    std::unique_ptr<host::InputInjector> input;
    std::unique_ptr<host::DemoRunner> demo;
    if (options.demo) {
        input = std::make_unique<host::InputInjector>();
        demo = std::make_unique<host::DemoRunner>(
            *plugin, recorder, *input, window.get(),
            [&](const std::string& line) { display.status(line); });
    }

    // The message loop: the window's messages as they come, the editor's idle, the monitor
    // and the demo's next steps on every tick.
    const auto started = SteadyClock::now();
    const auto tick = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(1.0 / kIdleHz));
    auto next = started;
    double demoEndMs = -1;
    while (!stopRequested.load() && !window->closeRequested()) {
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
        if ((options.seconds > 0 && elapsedMs >= options.seconds * 1000) ||
            (demoEndMs >= 0 && elapsedMs >= demoEndMs + kDemoTailMs)) {
            break;
        }
        display.midi(router.takeMonitored());
        if (demo && demoEndMs < 0 && !demo->advance(elapsedMs)) {
            demoEndMs = elapsedMs;
        }
        plugin->dispatch(vst::effEditIdle);
        recorder.takeCalls(); // the host keeps no log of the plug-in's other calls
        next += tick;
        for (auto now = SteadyClock::now(); now < next; now = SteadyClock::now()) {
            const auto waitMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
            host::HostWindow::pump(static_cast<int>(waitMs) + 1);
            if (stopRequested.load() || window->closeRequested()) {
                break;
            }
        }
        if (SteadyClock::now() - next > 10 * tick) {
            next = SteadyClock::now(); // held up (a modal loop): resume the pace
        }
    }

    // The way out. Whatever the demo still holds goes up while the clock runs, so that the
    // plug-in sends the releases itself (a mouse release is noticed by the editor's idle).
    demo.reset();
    if (input) {
        input->releaseAll();
        plugin->dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(kReleaseWaitMs));
    }
    display.midi(router.takeMonitored());
    display.flushRun();
    int status = 0;
    if (!options.screenshot.empty() || options.demo) {
        const std::string picture =
            options.screenshot.empty() ? besideHost("zabrin-demo.bmp") : options.screenshot;
        host::HostWindow::pump(0);
        if (window->saveBitmap(picture, error)) {
            display.status("-- screenshot: " + picture);
        } else {
            std::fprintf(stderr, "zabrin-host: %s\n", error.c_str());
            status = 1;
        }
    }
    clock.stop();
    router.flush(); // what the last blocks sent comes before anything the host sends
    display.midi(router.takeMonitored());
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    display.status("-- effMainsChanged 0: switched off");
    const int ended = router.releaseSounding(plugin->samplesProcessed());
    if (ended > 0) {
        display.status("-- the host ends what was left sounding:");
        display.midi(router.takeMonitored());
        display.flushRun();
    }
    if (editorOpen) {
        plugin->dispatch(vst::effEditClose);
        display.status("-- effEditClose: editor closed");
    }
    recorder.setIdleHandler(nullptr);
    display.attach(nullptr);
    window->setMenuSource(nullptr);
    window->setCommandHandler(nullptr);
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    window->screenRect(left, top, right, bottom);
    window.reset();
    remembered.placed = true;
    remembered.windowX = left;
    remembered.windowY = top;
    bankPath = controller->bankPath();
    if (!bankPath.empty()) {
        if (host::saveBank(bankPath, *plugin, error)) {
            std::printf("-- programs saved to %s\n", bankPath.c_str());
        } else {
            std::fprintf(stderr, "zabrin-host: the programs were not saved: %s\n", error.c_str());
            status = 1;
        }
    }
    plugin->close();
    std::printf("-- effClose: plug-in closed\n");
    router.stop();
    controller.reset(); // the port goes once the router no longer sends to it
    if (host::saveSettings(remembered, error)) {
        std::printf("-- settings saved to %s\n", host::settingsPath().c_str());
    } else {
        warn("the settings were not saved: " + error);
    }
    timeEndPeriod(1);
    if (router.dropped() > 0) {
        std::printf("-- %u messages were dropped: the host fell behind\n", router.dropped());
    }
    std::printf("-- stopped after %lld audio blocks\n", static_cast<long long>(clock.blocks()));
    std::fflush(stdout);
    SetEvent(shutDown);
    return status;
}
