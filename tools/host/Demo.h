// The --demo session, for a machine with nobody at the keyboard: a timed script that plays
// a phrase in each factory preset with SendInput (with the sustain key and the octave keys)
// and then a mouse gesture with "mou on" switched on. The host prints what the plug-in
// sends; the script prints a caption before each part.
//
// Threads: the dispatcher's thread (the script switches programs and sets parameters).
#pragma once

#include "InputInjector.h"
#include "PluginLoader.h"

#include <cstdio>
#include <vector>

namespace host {

enum class DemoAction {
    kSay,        // print the caption
    kProgram,    // effSetProgram(value)
    kParameter,  // setParameter(index, value)
    kKeyDown,    // virtual key
    kKeyUp,      // virtual key
    kButtonDown, // the primary mouse button
    kButtonUp,   // the primary mouse button
    kCursor,     // pointer to the screen's centre, `index` pixels below it (negative: above)
};

struct DemoStep {
    int atMs; // from the start of the script
    DemoAction action;
    int index;
    float value;
    const char* text;
};

// The whole session, in order of time.
std::vector<DemoStep> demoScript();

class DemoRunner {
public:
    DemoRunner(PluginInstance& plugin, InputInjector& input, std::FILE* out);

    // Runs every step due by `elapsedMs`. False once the last step has run.
    bool advance(double elapsedMs);

private:
    void perform(const DemoStep& step);

    PluginInstance& plugin;
    InputInjector& input;
    std::FILE* out;
    std::vector<DemoStep> steps;
    size_t next = 0;
};

} // namespace host
