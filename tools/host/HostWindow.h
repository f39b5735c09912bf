// The host's window: a menu bar, the plug-in's editor under it and the MIDI monitor under
// that, a scrolling list of the lines the host shows, in one top-level window as wide as the
// editor. Closing the window asks the host to stop; the host destroys it after the editor is
// closed.
//
// The menus follow Windows conventions: accelerators, and a check mark on the current port,
// channel and program. Their items are made anew each time a menu opens, from what the host
// says is there (ports come and go, programs are renamed); a chosen item reaches the host as
// a command (HostCommands.h). The window also shows the host's dialogs: the standard file
// dialogs, message boxes and a small window with the table of keys.
//
// Threads: the main thread, which also runs the window's messages (pump).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// What the menus show when they open.
struct MenuState {
    std::vector<std::string> ports; // the MIDI output ports, in the system's order
    int port = -1;                  // the one in use; -1: none
    int channel = 1;                // 1-16
    std::vector<std::string> programs;
    int program = 0;
    bool bankNamed = false; // Save has a file to write to
};

class HostWindow {
public:
    static constexpr int kMonitorHeight = 184; // about a dozen lines
    static constexpr int kMonitorLines = 2000; // older lines leave the list

    // A window for an editor of this size (0 x 0: a plug-in without editor, the monitor only),
    // with its top left corner at (*x, *y) when given and on a screen. Null, with the reason
    // in `error`, when no window can be made (no display).
    static std::unique_ptr<HostWindow> create(int editorWidth, int editorHeight, const int* x,
                                              const int* y, std::string& error);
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

    // The whole window (frame, menu bar, editor and monitor), as drawn now, into a 24-bit
    // BMP file.
    bool saveBitmap(const std::string& path, std::string& error) const;

    void setMenuSource(std::function<MenuState()> source) { menuSource = std::move(source); }
    void setCommandHandler(std::function<void(int)> handler) {
        commandHandler = std::move(handler);
    }
    // For the window procedure.
    void fillMenu(void* popup); // an HMENU of the bar, about to open
    void command(int id);

    // The standard Open or Save As dialog for a bank file. False when the user cancels.
    bool chooseBankFile(bool forSaving, std::string& path);
    // A message box over the window; returns when the user has closed it.
    void showMessage(const std::string& title, const std::string& text, bool problem);
    // The table of keys in a window of its own beside this one (made anew or brought up).
    void showTable(const std::string& title, const std::string& text);
    bool tableShown() const; // the keys window is open

    // Dispatches the messages that wait for this thread, waiting at most `waitMs` for the
    // first one to arrive; returns at once when none came in that time.
    static void pump(int waitMs);

private:
    HostWindow() = default;

    std::function<MenuState()> menuSource;
    std::function<void(int)> commandHandler;
    void* window = nullptr;  // HWND
    void* table = nullptr;   // HWND of the keys window, while it lasts
    void* monitor = nullptr; // HWND of the list
    void* font = nullptr;    // HFONT of the list
    int editorHeight = 0;
    bool closing = false;
};

} // namespace host
