// zabrin-xtest-key: presses or lets go of one physical key on $DISPLAY through XTest, or
// clicks the first mouse button at a point of the screen, for test scripts that drive a real
// host (Ardour's session runner calls it; the jalv test clicks the editor with it).
//
// Usage: zabrin-xtest-key down|up KEYCODE
//        zabrin-xtest-key click X Y
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage() {
    std::fprintf(stderr, "usage: zabrin-xtest-key down|up KEYCODE\n"
                         "       zabrin-xtest-key click X Y\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const bool key =
        argc == 3 && (std::strcmp(argv[1], "down") == 0 || std::strcmp(argv[1], "up") == 0);
    const bool click = argc == 4 && std::strcmp(argv[1], "click") == 0;
    if (!key && !click) {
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
    } else {
        XTestFakeMotionEvent(display, DefaultScreen(display), std::atoi(argv[2]),
                             std::atoi(argv[3]), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
