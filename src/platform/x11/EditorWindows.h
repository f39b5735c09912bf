// What the x11 files share about the editor's windows: the invalidation table that lets any
// thread mark part of a window for repainting without a request to the server, and the
// event handling that the window thread, the editor's idle and the kit's tracking loops
// drive.
//
// Threads: markInvalid and the table's readers are lock-free and may run on any thread,
// an audio thread included; buttonHeld too; everything else under WindowLock.
#pragma once

#include "platform/Window.h"

#include <xcb/xcb.h>

namespace x11 {

// Slots of windows that invalidateRect can reach, in blocks of this many; a block is added
// when those before it are full.
constexpr int kInvalidationSlots = 64;

// A slot for window `window` with the whole `area` pending; -1 only when out of memory (the
// window is then repainted only when the X server asks). Under WindowLock.
int claimInvalidationSlot(unsigned long window, const platform::Rect& area);
void releaseInvalidationSlot(int slot);
// The area marked since the last call (empty when none), and none from now on.
platform::Rect takeInvalidArea(int slot);
// Adds `area` to the pending area of `window`, if a slot holds it.
void markInvalid(unsigned long window, const platform::Rect& area);

// Reads the editor connection's pending events: paint areas and clicks of the editor's
// windows are noted, then the windows with something to paint are painted. With `clicks`,
// the noted clicks and wheel turns are handed to their windows too (not while one is being
// handled: a control tracking the mouse sees only paints and its button's release, as in a
// modal loop).
void dispatchEvents(bool clicks);
// Paints the first editor window with a pending area, after reading the pending events.
void paintOne();
// Shows what canvases drew into the editor's windows so far.
void presentAll();
// An event for an editor window, read elsewhere (by a popup menu's own loop): a paint area
// is noted for later; presses are dropped (the menu holds the pointer), releases let their
// button go.
void noteEvent(const xcb_generic_event_t& event);

// Whether any editor window is open. Under WindowLock, or at unload.
bool windowsOpen();

// Whether the logical mouse `button` (1 to 3) went down in an editor window, as its handled
// press said, and its release has not been read since.
bool buttonHeld(int button);

} // namespace x11
