// The frame: the editor's window and everything in it. It makes the child window in the
// host's window, draws the background and then its controls in the order they were added,
// hands a click to the last-added enabled control whose mouse area contains the point
// (edges included), and redraws changed controls when the editor idles. It owns its
// controls and holds a reference to its background; deleting it destroys the window and the
// controls.
//
// Handling a mouse message may call the host (idle while a control tracks the mouse,
// automation, gestures), and a host may close the editor from there. A frame disposed of
// while it handles a message therefore stays until that handling has unwound: it reports
// itself closing, the controls end their tracking at their next step, and the frame deletes
// itself on the way out. No control runs after it was freed.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"
#include "kit/Geometry.h"
#include "platform/ChildWindow.h"

#include <functional>
#include <memory>
#include <vector>

namespace kit {

class AEffGUIEditor;
class Bitmap;

class Frame : public platform::WindowEvents {
public:
    Frame(const Rect& size, void* parentWindow, AEffGUIEditor* editor);
    ~Frame() override;

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Deletes `frame` now or, while it handles a mouse message, once that has unwound.
    static void dispose(Frame* frame);
    // Disposed of while handling a mouse message: controls stop tracking the mouse.
    bool isClosing() const { return closing; }

    // Null when the system refused to make the window.
    void* windowHandle() const { return window ? window->handle() : nullptr; }
    const Rect& getSize() const { return size; }
    AEffGUIEditor* getEditor() const { return editor; }

    void setBackground(Bitmap* bitmap);
    Bitmap* getBackground() const { return background; }

    // Appends `control`; the frame owns it from now on. If it cannot be appended (out of
    // memory) it is deleted and the exception passes on.
    void addControl(Control* control);
    int controlCount() const { return static_cast<int>(controls.size()); }
    Control* controlAt(int index) const { return controls[index].get(); }
    // The control a click at `where` goes to, or null.
    Control* findControl(Point where) const;

    // Draws every control whose value changed since it was last drawn.
    void idle();
    // Draws the whole frame now.
    void redraw();
    // Draws one control now.
    void drawControl(Control& control);

    // Where the platform runs the window on a thread of its own: `control` follows the mouse
    // from now on, one step a round, until its button comes up or the gesture is cut short
    // (see Control::trackStep). One control at a time.
    void startTracking(Control& control, DrawContext& context);
    bool tracksMouse() const override { return tracking != nullptr; }
    void trackMouse() override;
    void endTracking() override;

    Point mouseLocation() const;
    // A system menu below `where`; the chosen entry or -1.
    int popupMenu(Point where, const char* const* entries, int count, int checked);
    // The same menu, answered through `answered`: before this returns where the host's thread
    // runs the window (with no context: the caller's own draws), or in a later round of the
    // platform's window thread with a context of the frame's (see ChildWindow::openMenu).
    // Without a window it is answered -1 at once. A frame that goes first hears nothing.
    void openMenu(Point where, const char* const* entries, int count, int checked,
                  std::function<void(DrawContext*, int)> answered);

    // The window's messages.
    void paint(platform::Canvas& canvas, const platform::Rect& area) override;
    void mouseDown(platform::Point where, platform::MouseButton button) override;
    // Over a control that takes the wheel, whole notches go to it; elsewhere the wheel is not
    // used.
    bool mouseWheel(platform::Point where, int delta) override;
    // Runs the editor's idle where the platform's own thread runs the window (X11).
    void windowTimer() override;

    static constexpr int kWheelNotch = 120; // the system's wheel delta of one notch

private:
    void drawArea(DrawContext& context, const Rect& area);
    // Counts a mouse message in and out, also when its handling throws; the last one out
    // deletes a disposed frame.
    class Handling {
    public:
        explicit Handling(Frame& frame) : frame(frame) { ++frame.handling; }
        ~Handling();
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;

    private:
        Frame& frame;
    };

    Rect size;
    AEffGUIEditor* editor;
    Bitmap* background = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    int handling = 0;            // mouse messages being handled, nested
    bool closing = false;        // disposed of while handling
    Control* tracking = nullptr; // following the mouse (startTracking)
    Control* wheelTarget = nullptr;
    int wheelRemainder = 0; // a wheel's travel short of a notch, for wheelTarget
    std::unique_ptr<platform::ChildWindow> window; // last, so it goes first
};

} // namespace kit
