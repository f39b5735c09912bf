/*
 * Drives the test's X server from client connections: XTest fakes keys and buttons, XInput2 grabs
 * the XTest devices and changes the device hierarchy, core requests rewrite the pointer mapping,
 * and setxkbmap and XKB set the layout. Each change ends with XSync, so it is in effect when the
 * function returns. Every function but grabXTestDevice uses the one connection that display()
 * opens and keeps open.
 */
#include "XTestInput.h"

#include "WaitUntil.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace xtest {

_XDisplay* display() {
    // An Xvfb whose last client has just left (the previous test program) resets itself and
    // refuses connections for a moment.
    static ::Display* const connection = [] {
        ::Display* opened = nullptr;
        // Retries for up to 2000 ms; the result, null included, stays in the static for the rest
        // of the program, so a display that fails here is never tried again.
        waitFor([&opened] { return (opened = XOpenDisplay(nullptr)) != nullptr; }, 2000);
        return opened;
    }();
    return connection;
}

void key(int evdev, bool down) {
    // XTest takes X keycodes: evdev 30 becomes keycode 38. The delay of 0 sends the event at once,
    // and XSync waits until the server has processed it.
    XTestFakeKeyEvent(display(), static_cast<unsigned>(evdev + 8), down ? True : False, 0);
    XSync(display(), False);
}

void button(int button, bool down) {
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), down ? True : False, 0);
    XSync(display(), False);
}

bool grabXTestDevice(bool keyboard, bool grab) {
    // A connection of its own that is never closed: a grab lasts only as long as the connection
    // that made it, so it must outlive this call.
    static ::Display* const grabber = XOpenDisplay(nullptr);
    if (!grabber) {
        return false;
    }
    int major = 2;
    int minor = 2;
    XIQueryVersion(grabber, &major, &minor);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(grabber, XIAllDevices, &count);
    int device = -1;
    for (int i = 0; i < count; ++i) {
        // While grabbed it floats, detached from its master.
        const char* name = keyboard ? "Virtual core XTEST keyboard" : "Virtual core XTEST pointer";
        // A grabbed device is floating, so XIFloatingSlave is accepted too, which lets the ungrab
        // call find the device it grabbed.
        if ((devices[i].use == XISlaveKeyboard || devices[i].use == XISlavePointer ||
             devices[i].use == XIFloatingSlave) &&
            std::strcmp(devices[i].name, name) == 0) {
            device = devices[i].deviceid;
        }
    }
    XIFreeDeviceInfo(devices);
    if (device < 0) {
        return false;
    }
    bool done = true;
    if (grab) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, keyboard ? XI_KeyPress : XI_ButtonPress);
        XISetMask(bits, keyboard ? XI_KeyRelease : XI_ButtonRelease);
        XIEventMask mask{device, static_cast<int>(sizeof bits), bits};
        done = XIGrabDevice(grabber, device, DefaultRootWindow(grabber), CurrentTime, None,
                            XIGrabModeAsync, XIGrabModeAsync, False, &mask) == Success;
    } else {
        XIUngrabDevice(grabber, device, CurrentTime);
    }
    XSync(grabber, False);
    return done;
}

void changeDeviceHierarchy() {
    ::Display* d = display();
    int major = 2;
    int minor = 2;
    XIQueryVersion(d, &major, &minor);
    char name[] = "Zabrin test";
    XIAddMasterInfo add{XIAddMaster, name, True, True};
    XIChangeHierarchy(d, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(d, False);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(d, XIAllMasterDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XIMasterPointer &&
            std::strcmp(devices[i].name, "Zabrin test pointer") == 0) {
            // Removing the master pointer removes its paired keyboard as well; XIFloating leaves
            // their slaves floating rather than attaching them to another master.
            XIRemoveMasterInfo remove{XIRemoveMaster, devices[i].deviceid, XIFloating, 0, 0};
            XIChangeHierarchy(d, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
        }
    }
    XIFreeDeviceInfo(devices);
    XSync(d, False);
}

namespace {

void swapPair(int first, int second, bool swapped) {
    unsigned char mapping[256] = {};
    const int size = XGetPointerMapping(display(), mapping, sizeof mapping);
    // A mapping with fewer than `second` buttons lacks the pair, and the call changes nothing.
    // Button numbers are one-based: swapping 1 and 3 writes 3 into mapping[0] and 1 into
    // mapping[2].
    if (size < second) {
        return;
    }
    mapping[first - 1] = static_cast<unsigned char>(swapped ? second : first);
    mapping[second - 1] = static_cast<unsigned char>(swapped ? first : second);
    // The server refuses a new mapping while a button it changes is down.
    while (XSetPointerMapping(display(), mapping, size) == MappingBusy) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSync(display(), False);
}

} // namespace

void swapButtons(bool swapped) {
    swapPair(1, 3, swapped);
}

void swapWheel(bool swapped) {
    swapPair(4, 5, swapped);
}

bool setLayout(const std::string& arguments) {
    // While this connection stays open the server keeps the keymap: an Xvfb whose last
    // client leaves resets it to the default.
    display();
    const std::string command = "setxkbmap " + arguments;
    return std::system(command.c_str()) == 0;
}

void lockGroup(int group) {
    XkbLockGroup(display(), XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(display(), False);
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    // A negative wait, which is the default, selects the shared hang guard instead of a bound.
    return test_wait::waitUntil(condition, milliseconds < 0
                                               ? test_wait::kHangGuard
                                               : std::chrono::milliseconds(milliseconds));
}

} // namespace xtest
