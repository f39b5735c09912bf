// Keeps Wine's desktop up during a test run, so that each test program starts in a tenth
// of a second instead of bringing the desktop up anew. The test script ends it. With
// --once it only waits until the desktop is up and returns: the script runs that before
// the tests, so that no test program starts Wine's server and desktop itself (they would
// keep that test's output pipe open, and ctest would wait for it).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    GetDesktopWindow();
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) {
        return 0;
    }
    for (;;) {
        Sleep(60 * 1000);
    }
}
