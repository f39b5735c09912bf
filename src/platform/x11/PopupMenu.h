// The axis menus' popup on X11: an override-redirect window of our own, modal while it is up
// (pointer and keyboard grabbed), drawn with the platform canvas.
//
// Threads: under WindowLock, on the editor's connection.
#pragma once

#include "platform/Input.h"

#include <xcb/xcb.h>

#include <memory>

namespace x11 {

// The same menu as a state that the window thread's rounds advance: shown at once, its
// window's events handed to it one by one.
class PopupMenu {
public:
    static constexpr int kOpen = -2; // no answer yet

    // Shown and grabbed; null when it could not be (the answer is then -1).
    static std::unique_ptr<PopupMenu> show(xcb_connection_t* connection, const xcb_screen_t* screen,
                                           platform::Point where, const char* const* entries,
                                           int count, int checked);
    ~PopupMenu(); // ungrabs and destroys the menu's window
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Whether `event` is for the menu's window.
    bool owns(const xcb_generic_event_t& event) const;
    // Takes one of its events; the answer, or kOpen while it stays up.
    int handle(const xcb_generic_event_t& event);

    struct Impl;

private:
    explicit PopupMenu(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> self;
};

// Shows `count` entries with their top left corner at `where` (root coordinates; above it
// when there is no room below, and moved to stay on the screen), entry `checked` marked, and
// waits for the user: a release over an entry, once the pointer has moved onto one or a
// button went down in the menu, or Return on the highlighted one answers it; a click
// outside, Escape, a lost connection or a grab that the server refuses answers -1. The
// release of the click that opened the menu, wherever the menu lands under the pointer,
// chooses nothing.
int runPopupMenu(xcb_connection_t* connection, const xcb_screen_t* screen, platform::Point where,
                 const char* const* entries, int count, int checked);

} // namespace x11
