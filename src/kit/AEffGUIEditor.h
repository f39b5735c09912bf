// The kit's editor base: the bridge between an edition's editor calls and a frame. It holds
// the frame that a derived editor makes in its open, lets the frame redraw changed controls
// on every idle, keeps the host's knob mode for all knobs, and gives controls that track the
// mouse a way to keep the host alive (doIdleStuff) and to bracket their gestures (beginEdit,
// endEdit). What it needs of a host goes through EditorHost, which each edition implements;
// the edition also adapts the editor to its format's editor calls.
//
// Threads: the host's user-interface thread, except setParameter, which a host may call from
// any thread on which it sets parameters.
#pragma once

#include <atomic>
#include <cstdint>

namespace kit {

class Frame;

// The host's knob modes.
enum KnobMode : int32_t { kCircularMode = 0, kRelativeCircularMode = 1, kLinearMode = 2 };

// What an editor asks of its host: a gesture's start and end on a parameter, and a turn of
// the host's own idle while a control tracks the mouse. The edition decides when a call is
// made (at once, or kept for the host's next idle).
class EditorHost {
public:
    virtual void beginGesture(int32_t index) = 0;
    virtual void endGesture(int32_t index) = 0;
    virtual void idleHost() = 0;

protected:
    ~EditorHost() = default;
};

class AEffGUIEditor {
public:
    // `host` null: no host, nothing is told.
    explicit AEffGUIEditor(EditorHost* host);
    virtual ~AEffGUIEditor(); // deletes a frame that is still there

    AEffGUIEditor(const AEffGUIEditor&) = delete;
    AEffGUIEditor& operator=(const AEffGUIEditor&) = delete;

    // An open that answers false or throws is followed by close, which must undo whatever
    // part of the open was done.
    virtual bool open(void* parentWindow);
    virtual void close();
    // Unless called from within doIdleStuff's host idle: handles the window events that the
    // host leaves to the plug-in (X11), runs a pending update, then lets the frame redraw
    // every control whose value changed.
    virtual void idle();
    // A key the host offers the editor: 1 taken, -1 not wanted, 0 not handled.
    virtual int32_t onKey(bool) { return 0; }
    bool setKnobMode(int32_t mode);
    static int32_t knobMode();

    // A parameter changed in the plug-in; the editor shows it. The base does nothing.
    virtual void setParameter(int32_t index, float value);
    virtual void update() {}
    void postUpdate() { updatePending = true; }
    // Redraws the whole frame.
    virtual void draw();

    // Called by controls while they track the mouse: runs idle; at most every 100 ms also
    // dispatches one pending paint message and lets the host idle (not from the platform's
    // window thread, see platform/EventLoop.h), and between those waits 4 ms per call.
    void doIdleStuff();

    void beginEdit(int32_t index);
    void endEdit(int32_t index);

    Frame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }
    // The editor window's size in pixels.
    int32_t width() const { return windowWidth; }
    int32_t height() const { return windowHeight; }

protected:
    void setSize(int32_t w, int32_t h) {
        windowWidth = w;
        windowHeight = h;
    }

    Frame* frame = nullptr;

private:
    EditorHost* host;
    void* systemWindow = nullptr;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int64_t nextFullIdle = 0;
    bool inIdleStuff = false;
    bool updatePending = false;
};

} // namespace kit
