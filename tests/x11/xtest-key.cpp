// zabrin-xtest-key: presses or lets go of one physical key on $DISPLAY through XTest, or
// clicks the first mouse button at a point of the screen, or presses it, moves and lets it go
// in steps, for test scripts that drive a real host (Ardour's session runner calls it; the jalv
// tests click and drag the editor with it). It also asks the window manager's way of closing a
// top-level window (WM_DELETE_WINDOW), unmaps one, and tells whether some client holds the
// pointer grabbed (exit status 0 when held, 1 when free).
//
// Usage: zabrin-xtest-key down|up KEYCODE
//        zabrin-xtest-key click|press|move X Y
//        zabrin-xtest-key release|grabbed
//        zabrin-xtest-key close|unmap WINDOW (any window inside the top-level one)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: zabrin-xtest-key down|up KEYCODE\n"
                         "       zabrin-xtest-key click|press|move X Y\n"
                         "       zabrin-xtest-key release|grabbed\n"
                         "       zabrin-xtest-key close|unmap WINDOW\n");
    return 2;
}

bool is(const char* argument, const char* name) {
    return std::strcmp(argument, name) == 0;
}

// The top-level window (a child of the root) that holds `window`.
Window topLevel(Display* display, Window window) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
            return window;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root) {
            return window;
        }
        window = parent;
    }
}

void sendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

} // namespace

int main(int argc, char** argv) {
    const bool key =
        argc == 3 && (std::strcmp(argv[1], "down") == 0 || std::strcmp(argv[1], "up") == 0);
    const bool point =
        argc == 4 && (is(argv[1], "click") || is(argv[1], "press") || is(argv[1], "move"));
    const bool plain = argc == 2 && (is(argv[1], "release") || is(argv[1], "grabbed"));
    const bool window = argc == 3 && (is(argv[1], "close") || is(argv[1], "unmap"));
    if (!key && !point && !plain && !window) {
        return usage();
    }
    const int keycode = key ? std::atoi(argv[2]) : 0;
    if (key && (keycode < 8 || keycode > 255)) {
        std::fprintf(stderr, "zabrin-xtest-key: keycode %s is outside 8-255\n", argv[2]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zabrin-xtest-key: cannot open display '%s'\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        std::fprintf(stderr, "zabrin-xtest-key: the display has no XTest extension\n");
        XCloseDisplay(display);
        return 1;
    }
    if (key) {
        const Bool isDown = std::strcmp(argv[1], "down") == 0 ? True : False;
        XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), isDown, CurrentTime);
    } else if (point) {
        XTestFakeMotionEvent(display, DefaultScreen(display), std::atoi(argv[2]),
                             std::atoi(argv[3]), CurrentTime);
        if (!is(argv[1], "move")) {
            XTestFakeButtonEvent(display, 1, True, CurrentTime);
        }
        if (is(argv[1], "click")) {
            XTestFakeButtonEvent(display, 1, False, CurrentTime);
        }
    } else if (is(argv[1], "release")) {
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    } else if (is(argv[1], "grabbed")) {
        // A grab of our own succeeds only while no other client holds the pointer.
        const int status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask,
                                        GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
        if (status == GrabSuccess) {
            XUngrabPointer(display, CurrentTime);
        }
        XSync(display, False);
        XCloseDisplay(display);
        return status == AlreadyGrabbed ? 0 : 1;
    } else {
        const Window top = topLevel(display, std::strtoul(argv[2], nullptr, 0));
        if (is(argv[1], "unmap")) {
            XUnmapWindow(display, top);
        } else {
            sendDeleteWindow(display, top);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
