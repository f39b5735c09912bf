// The input devices and screen facts the engine reads: key and mouse-button state by
// virtual-key code, the cursor, the screen's size and whether the mouse buttons are
// swapped. The Windows build reads the system; the headless build reads what a test set
// (see headless/HeadlessInput.h).
//
// Threads: keyState is called from the audio thread and must stay a plain read; the others
// run on whichever thread asks. InputWatch is made and ended on the host's thread that makes
// and deletes plug-in instances.
#pragma once

#include <cstdint>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

// Keeps the system's key and button state readable by keyState while any instance lives.
// Where reading it means a request to a display server (X11), a thread of the platform
// layer watches the keys and keyState reads what it saw; the first watch starts it and the
// last one ends it. On Windows and the headless build it does nothing.
class InputWatch {
public:
    InputWatch();
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;
};

// Virtual-key codes of the two mouse buttons as the system reports them physically.
constexpr int kVkLeftButton = 0x01;
constexpr int kVkRightButton = 0x02;
constexpr int kVkMiddleButton = 0x04;

// The 16-bit asynchronous key state: bit 15 set while the key is down, bit 0 set when it was
// pressed since the previous query.
int16_t keyState(int virtualKey);

// The state of a mouse button (kVkLeftButton, kVkRightButton, kVkMiddleButton) as a control
// that tracks it sees it. On X11 the editor's windows judge their clicks by their own press
// and release events, since the key watch reads the buttons on another connection, in
// another order; elsewhere it is keyState.
int16_t trackedButtonState(int virtualKey);

Point cursorPosition();

int screenWidth();
int screenHeight();

// True when the user has swapped the primary and secondary mouse buttons.
bool mouseButtonsSwapped();

// The mouse buttons as the user has set them up (logical buttons). Window messages name
// these; keyState reads the physical buttons, and with swapped buttons the primary button
// is the physical right one.
enum class MouseButton { kPrimary, kSecondary, kMiddle };

// The virtual-key code whose state is that of the logical `button` now.
inline int physicalButtonKey(MouseButton button) {
    if (button == MouseButton::kMiddle) {
        return kVkMiddleButton;
    }
    return (button == MouseButton::kPrimary) != mouseButtonsSwapped() ? kVkLeftButton
                                                                      : kVkRightButton;
}

} // namespace platform
