// Physical key presses on the X display named by $DISPLAY, made with XTest as a real
// keyboard's would be: the server sees them as device events, so they reach whatever listens
// for raw key events on the root window, whichever window has the focus. Keys are named by
// X keycode (the evdev code + 8: 'A' is 38, 'Z' is 52 on every layout).
//
// Threads: the test's main thread, whose XTest connection (XTestInput.h) it presses through.
#pragma once

#include <set>

namespace x11_test {

// X keycodes of the keys the tests press, by their place on the keyboard.
constexpr int kKeycodeA = 38; // evdev 30: C3 in the first factory program
constexpr int kKeycodeS = 39; // evdev 31: D3 in the first factory program

class XTestKeyboard {
public:
    XTestKeyboard();  // ready() says whether $DISPLAY is there with XTest
    ~XTestKeyboard(); // lets go of every key still down
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    // The display is open and has the XTest extension.
    bool ready() const { return hasXTest; }

    // Each returns once the server has taken the event in (XSync).
    bool down(int keycode);
    bool up(int keycode);
    void releaseAll();

private:
    bool press(int keycode, bool isDown);

    bool hasXTest = false;
    std::set<int> held;
};

} // namespace x11_test
