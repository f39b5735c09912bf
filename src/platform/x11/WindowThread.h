// The editor's connection and the window thread that runs it. Hosts idle an editor anywhere
// from never to sixty times a second, and an X host never dispatches a plug-in's window
// events (the windows belong to the plug-in's own connection); so the platform runs them
// itself. The first editor window connects and starts the thread; the thread waits in
// poll() on the connection and on a wake descriptor, at most a timer's period (a few
// milliseconds while a control follows the mouse), and then, under WindowLock, reads the
// connection's events, paints, hands on clicks, steps and ends gestures, and gives every
// window its timer (the editor's idle work). After the round, with no lock held, it makes the
// editor's kept calls of a host that never idles (platform/HostCallQueue.h). The last window to go
// ends the thread and closes the connection, so nothing of either outlives the editors, and no
// static destructor joins or blocks.
//
// Threads: useEditorConnection and endEditorConnectionUse under WindowLock, on any thread,
// the window thread included (its end is then left to the thread itself).
#pragma once

#include <xcb/xcb.h>

namespace x11 {

// The editor's connection, made by the first use; null when there is no display.
xcb_connection_t* useEditorConnection(xcb_screen_t*& screen);
// The last use ends the window thread and closes the connection.
void endEditorConnectionUse();
// The connection while some window uses it, else null. Under WindowLock.
xcb_connection_t* editorConnection();

// Marks the window thread as handling a click: a host's idle then does not wait for the
// window lock. A click's handling is short (a drag or a menu the kit starts is a state that
// later rounds advance); only the blocking ChildWindow::popupMenu, which the kit no longer
// uses, holds the thread for as long as its menu is up. Nests.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// What a round of the window thread does, under WindowLock (WindowEvents.cpp): the pending
// events, paints and clicks of the editor windows, and with `timer` each window's timer.
void runWindows(bool timer);
// Paints what the windows have pending, without handing on clicks. Under WindowLock.
void paintPendingWindows();
// Reads the events queued so far; answers whether a window has something to paint or a
// click to handle. Under WindowLock.
bool windowsHaveWork();
// Whether a window's control follows the mouse now. Under WindowLock.
bool windowsTrackMouse();
// The connection broke: the windows are gone for the server, nothing more is sent to them.
void loseWindows();

} // namespace x11
