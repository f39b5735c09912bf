// Input for the x11 tests from an X connection of the test's own: keys and buttons pressed
// with XTest (the server treats them as a device of its own, as it does a real keyboard),
// the pointer mapping, the keyboard layout set as a user would with setxkbmap, and a bounded
// wait for what the key watch sees asynchronously.
//
// Threads: the test's main thread only (the connection is not shared).
#pragma once

#include <functional>
#include <string>

// Xlib's display record; its header stays out of the tests, whose None it would redefine.
struct _XDisplay;

namespace xtest {

// The connection to $DISPLAY, opened on first use; null without a display.
_XDisplay* display();

// Presses or releases the key at evdev code `evdev` (X keycode evdev + 8).
void key(int evdev, bool down);
// Presses or releases physical mouse button `button` (1 left, 2 middle, 3 right).
void button(int button, bool down);

// Grabs the device XTest presses keys (`keyboard`) or buttons through, a slave device, with
// XInput2 from a connection of its own, as a program that takes a device for itself does,
// or lets it go. The server detaches a grabbed slave from its master for the grab's length.
bool grabXTestDevice(bool keyboard, bool grab);

// Adds a master device pair and removes it again: the device hierarchy changes twice, as
// when a keyboard is plugged in and out.
void changeDeviceHierarchy();

// Swaps the first and third buttons in the pointer mapping, or puts them back.
void swapButtons(bool swapped);
// The same for the wheel's buttons, 4 and 5 (as a "natural scrolling" setting does).
void swapWheel(bool swapped);

// Runs setxkbmap with `arguments` on the test's display; true when it succeeded.
bool setLayout(const std::string& arguments);
// Locks the keyboard's group (as a layout switch key does).
void lockGroup(int group);

// Polls `condition` every millisecond until it holds or `milliseconds` have passed; by
// default the shared guard against a hang (test_wait::kHangGuard), which measures nothing.
bool waitFor(const std::function<bool()>& condition, int milliseconds = -1);

} // namespace xtest
