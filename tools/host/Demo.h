// The --demo session, for a machine with nobody at the keyboard: a timed script that plays
// a phrase in each factory preset with SendInput (with the sustain key and the octave keys),
// makes a mouse gesture with "mou on" switched on, then clicks the on-screen piano in the
// editor, teaches a computer key a note by clicking it and then a piano key, and plays it.
// The host shows what the plug-in sends; the script shows a caption before each part.
//
// A click is real input: the button goes down with SendInput, the editor's window gets the
// click when the host next runs its messages and follows the button inside its mouse
// handling, and a second thread lets the button up once that handling has begun (the
// plug-in's begin-edit call says so) and the note has sounded for a moment.
//
// Threads: the main thread (the script switches programs, sets parameters and injects input);
// a click's release on a thread of its own.
#pragma once

#include "HostWindow.h"
#include "InputInjector.h"
#include "PluginLoader.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace host {

enum class DemoAction {
    kSay,           // show the caption
    kProgram,       // effSetProgram(index)
    kParameter,     // setParameter(index, value)
    kKeyDown,       // virtual key `index`
    kKeyUp,         // virtual key `index`
    kButtonDown,    // the primary mouse button
    kButtonUp,      // the primary mouse button
    kGesture,       // pointer to the gesture's place beside the window, `index` pixels below it
    kClick,         // a primary-button click at (x, y) of the editor
    kShowParamName, // show `text` and the name of parameter `index`
};

struct DemoStep {
    int atMs; // from the start of the script
    DemoAction action;
    int index = 0;
    float value = 0.0f;
    const char* text = nullptr;
    int x = 0; // kClick: pixels from the editor's top left
    int y = 0;
};

// The whole session, in order of time.
std::vector<DemoStep> demoScript();

class DemoRunner {
public:
    using Say = std::function<void(const std::string&)>;

    // `window` holds the editor; without one the clicks are left out.
    DemoRunner(PluginInstance& plugin, HostRecorder& recorder, InputInjector& input,
               const HostWindow* window, Say say);
    ~DemoRunner(); // waits for a click's release

    // Runs every step due by `elapsedMs`. False once the last step has run. While a click
    // waits for the editor to take it, the script holds still and its later steps move on.
    bool advance(double elapsedMs);

private:
    void perform(const DemoStep& step);
    void click(int x, int y);
    void finishClick();

    PluginInstance& plugin;
    HostRecorder& recorder;
    InputInjector& input;
    const HostWindow* window;
    Say say;
    std::vector<DemoStep> steps;
    size_t next = 0;
    std::thread releaser;
    std::atomic<bool> clickDone{true};
    double shiftMs = 0;       // time the script has held still for clicks
    double lastElapsedMs = 0; // the previous advance
    int gestureX = -1;        // where the mouse gesture happens, chosen at its first step
    int gestureY = -1;
};

} // namespace host
