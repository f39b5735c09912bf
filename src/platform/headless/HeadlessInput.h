// Test controls of the headless platform: the key and button states, cursor and screen
// that platform::Input reports, and a record of the repaints asked of windows. One set per
// process; tests that change it reset it with `reset()`.
//
// Threads: the states are atomics, so a test may drive them while an audio thread polls.
#pragma once

#include "platform/Input.h"
#include "platform/Window.h"

#include <vector>

namespace headless {

// All keys up, cursor (0, 0), screen 1024 x 768, buttons not swapped, no mouse script.
void reset();

void setKeyDown(int virtualKey, bool down);
// Sets the raw 16-bit state that keyState reports (bit 0 included).
void setKeyState(int virtualKey, int16_t state);
void setCursor(int x, int y);
void setScreenSize(int width, int height);
void setButtonsSwapped(bool swapped);

// Writes a stamped change into the ring of platform/KeyChanges.h, as a platform's watcher
// does when a key or button moves (`time` in the nanoseconds of monotonicNanoseconds()). The
// key state that keyState reports is left as it is: set it apart when a test needs both.
// One thread at a time injects.
void injectKeyChange(int virtualKey, bool down, int64_t time);

// How many times cursorPosition() has been called since reset().
int cursorReads();

struct Invalidation {
    platform::WindowHandle window;
    platform::Rect area;
    bool erase;
};
std::vector<Invalidation> takeInvalidations();

// A scripted mouse for the GUI kit's tracking loops (held buttons, knob drags): each call of
// platform::refreshInputState() applies the next step, setting the three buttons' key states
// and the cursor. Once the steps are used up, every further call releases the buttons, so a
// loop that waits for the release always ends. reset() clears the script.
struct MouseStep {
    bool left = false;
    bool right = false;
    bool middle = false;
    int x = 0;
    int y = 0;
};
void scriptMouse(std::vector<MouseStep> steps);
int mouseStepsTaken(); // steps applied since the last scriptMouse or reset

} // namespace headless
