// The host's window: the plug-in's editor at the top and the MIDI monitor under it, a
// scrolling list of the lines the host shows, in one top-level window as wide as the editor.
// Closing the window asks the host to stop; the host destroys it after the editor is closed.
//
// Threads: the main thread, which also runs the window's messages (pump).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

class HostWindow {
public:
    static constexpr int kMonitorHeight = 184; // about a dozen lines
    static constexpr int kMonitorLines = 2000; // older lines leave the list

    // A window for an editor of this size (0 x 0: a plug-in without editor, the monitor only).
    // Null, with the reason in `error`, when no window can be made (no display).
    static std::unique_ptr<HostWindow> create(int editorWidth, int editorHeight,
                                              std::string& error);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void* handle() const { return window; } // the HWND, the editor's parent
    void addLines(const std::vector<std::string>& lines);
    int lineCount() const;
    bool closeRequested() const { return closing; }
    void requestClose() { closing = true; } // what the window's close box does

    // A point of the editor, (x, y) from its top left, on the screen.
    void editorToScreen(int& x, int& y) const;
    // The screen rectangle of the whole window, frame included.
    void screenRect(int& left, int& top, int& right, int& bottom) const;

    // The window's inside (editor and monitor), as drawn now, into a 24-bit BMP file.
    bool saveBitmap(const std::string& path, std::string& error) const;

    // Dispatches the messages that wait for this thread, waiting at most `waitMs` for the
    // first one to arrive.
    static void pump(int waitMs);

private:
    HostWindow() = default;

    void* window = nullptr;  // HWND
    void* monitor = nullptr; // HWND of the list
    void* font = nullptr;    // HFONT of the list
    int editorHeight = 0;
    bool closing = false;
};

} // namespace host
