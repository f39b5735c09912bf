// zabrin-xtest-key: presses or lets go of one physical key on $DISPLAY through XTest, for
// test scripts that drive a real host (Ardour's session runner calls it).
//
// Usage: zabrin-xtest-key down|up KEYCODE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "down") != 0 && std::strcmp(argv[1], "up") != 0)) {
        std::fprintf(stderr, "usage: zabrin-xtest-key down|up KEYCODE\n");
        return 2;
    }
    const int keycode = std::atoi(argv[2]);
    if (keycode < 8 || keycode > 255) {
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
    const Bool isDown = std::strcmp(argv[1], "down") == 0 ? True : False;
    XTestFakeKeyEvent(display, static_cast<unsigned>(keycode), isDown, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
