// The search for a popup menu on the screen, shared by the editor's and the hosts' tests: the
// first mapped override-redirect child of the root window. Any thread may call it on an X
// connection that it alone uses at the time.
#pragma once

#include <X11/Xlib.h>

namespace x11_testing {

// A mapped override-redirect window (a popup menu) on the screen, its attributes into
// `attributes` unless that is null; 0 when there is none.
inline ::Window shownPopup(::Display* display, XWindowAttributes* attributes = nullptr) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    // The server held for the walk: a window that goes between the tree and its attributes
    // would be an X error, which Xlib's default handler answers by ending the process.
    XGrabServer(display);
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
                a.map_state == IsViewable) {
                found = children[i];
                if (attributes) {
                    *attributes = a;
                }
            }
        }
        XFree(children);
    }
    XUngrabServer(display);
    XFlush(display);
    return found;
}

} // namespace x11_testing
