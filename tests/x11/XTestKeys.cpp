#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace x11_test {

XTestKeyboard::XTestKeyboard() : display(XOpenDisplay(nullptr)) {
    if (display) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    }
}

XTestKeyboard::~XTestKeyboard() {
    releaseAll();
    if (display) {
        XCloseDisplay(display);
    }
}

bool XTestKeyboard::down(int keycode) {
    return press(keycode, true);
}

bool XTestKeyboard::up(int keycode) {
    return press(keycode, false);
}

void XTestKeyboard::releaseAll() {
    const std::set<int> keys = held;
    for (int keycode : keys) {
        press(keycode, false);
    }
}

bool XTestKeyboard::press(int keycode, bool isDown) {
    if (!ready()) {
        return false;
    }
    if (!XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), isDown ? True : False,
                           CurrentTime)) {
        return false;
    }
    XSync(display, False);
    if (isDown) {
        held.insert(keycode);
    } else {
        held.erase(keycode);
    }
    return true;
}

} // namespace x11_test
