// A window of the test in which the plug-in's editor opens, as a host's own window would be:
// a visible, topmost popup whose client area is the editor's size. It reads back what the
// editor painted (BitBlt from the editor window's DC), maps editor coordinates to the screen
// for clicks, and dispatches this thread's messages.
//
// Threads: the test's thread, which owns the window and so receives the editor's messages.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace wine_test {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool operator==(const Rgb& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

class EditorWindow {
public:
    static constexpr int kLeft = 40; // where the window sits on the screen
    static constexpr int kTop = 40;

    EditorWindow(int width, int height);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    HWND handle() const { return window; }
    // The editor's window: the first child, or null.
    HWND editor() const;

    // The editor's client area as it is painted now, row by row from the top.
    struct Capture {
        int width = 0;
        int height = 0;
        std::vector<Rgb> pixels;
        Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };
    Capture capture() const;

    // A point of the editor in screen coordinates.
    POINT toScreen(int x, int y) const;

    // Dispatches every message waiting for this thread.
    static void pump();

private:
    HWND window = nullptr;
};

// Writes `capture` as a 24-bit BMP file.
bool writeBmp(const EditorWindow::Capture& capture, const char* path);

} // namespace wine_test
