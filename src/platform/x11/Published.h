// What the key watch publishes besides the keys: the keyboard layout in force with the
// characters of its keys, the pointer mapping's swap and the screen's size. Hosts ask for
// these on any thread (the audio thread among them, at resume), where a request to the
// server has no place; so the watch thread reads them on its own connection, when it
// connects and whenever the server says they changed, and the platform calls only load
// what it published.
//
// Threads: the publish calls on the key-watch thread only; the readers (platform's
// KeyboardLayout and Input calls) on any thread, lock-free.
#pragma once

#include <xcb/xcb.h>

namespace x11 {

// Reads the keymap of the core keyboard (`device`, XKB's id of it), its name and the active
// group, and makes the layout they form the one in force (the same identity as before when
// the same layout comes back).
void publishKeyboardLayout(xcb_connection_t* connection, int32_t device);

// `mapping` is the pointer mapping (physical button n gives logical button mapping[n - 1]).
void publishPointerMapping(const unsigned char* mapping, int size);

void publishScreen(const xcb_screen_t& screen);

} // namespace x11
