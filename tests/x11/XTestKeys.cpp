/*
 * Tracks which keycodes this keyboard holds down, so that the destructor can release them. Each
 * press goes to xtest::key, which takes evdev codes, so the offset of 8 is subtracted here and
 * added back there.
 */
#include "XTestKeys.h"

#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace x11_test {

namespace {
// X keycodes are the kernel's (evdev) key codes plus 8.
constexpr int kEvdevOffset = 8;
} // namespace

XTestKeyboard::XTestKeyboard() {
    if (_XDisplay* display = xtest::display()) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    }
}

XTestKeyboard::~XTestKeyboard() {
    releaseAll();
}

bool XTestKeyboard::down(int keycode) {
    return press(keycode, true);
}

bool XTestKeyboard::up(int keycode) {
    return press(keycode, false);
}

void XTestKeyboard::releaseAll() {
    // Iterates a copy, since press erases from held as it goes.
    const std::set<int> keys = held;
    for (int keycode : keys) {
        press(keycode, false);
    }
}

bool XTestKeyboard::press(int keycode, bool isDown) {
    if (!ready()) {
        return false;
    }
    xtest::key(keycode - kEvdevOffset, isDown);
    if (isDown) {
        held.insert(keycode);
    } else {
        held.erase(keycode);
    }
    return true;
}

} // namespace x11_test
