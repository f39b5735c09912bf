// Keyboard layouts: which layout is in force, and what it makes of a physical key named by
// its scan code (the set-1 code of the key's place on the keyboard): the virtual-key code
// that the system's key state reports for it, and the characters it types. The Windows build
// asks the system (the layout of the thread whose window has the keyboard focus); the
// headless build answers from layout tables of its own that tests choose (see
// headless/HeadlessKeyboardLayout.h).
//
// Threads: any. The plug-in asks at construction, at resume and at program switches, which
// some hosts make on their audio thread, and at the editor's idle. The Windows build asks the
// system; the x11 build only loads what its key watch published (see x11/Published.h).
#pragma once

#include <cstdint>

namespace platform {

// A layout's identity (a layout handle on Windows); 0 for none.
using KeyboardLayout = uintptr_t;

// The layout with which the system now turns keystrokes into virtual-key codes.
KeyboardLayout activeKeyboardLayout();

// The virtual-key code that `layout` gives the key with scan code `scanCode`, 0 if none.
int layoutVirtualKey(KeyboardLayout layout, int scanCode);

// What a key types, as UTF-8: alone, and with Shift; empty where it types nothing. A dead
// key (an accent waiting for its letter) gives the accent itself. `letter` is set when
// Shift types the capital of the key's own character, as on a letter key.
struct KeyCharacters {
    static constexpr int kSize = 8; // one character of up to four bytes, and the NUL
    char plain[kSize] = {};
    char shifted[kSize] = {};
    bool letter = false;
};
KeyCharacters layoutKeyCharacters(KeyboardLayout layout, int scanCode);

} // namespace platform
