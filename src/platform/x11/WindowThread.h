// The editor's connection and the window thread that runs it. Hosts idle an editor anywhere
// from never to sixty times a second, and an X host never dispatches a plug-in's window
// events (the windows belong to the plug-in's own connection); so the platform runs them
// itself. The first editor window connects and starts the thread; the thread waits in
// poll() on the connection and on a wake descriptor, at most a timer's period, and then,
// under WindowLock, reads the connection's events, paints, hands on clicks and gives every
// window its timer (the editor's idle work). The last window to go ends the thread and
// closes the connection, so nothing of either outlives the editors, and no static
// destructor joins or blocks.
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

// Marks the window thread as handling a click (a control's tracking loop, a popup menu may
// hold it for as long as the user holds the button): a host's idle then does not wait for
// the window lock. Nests.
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
