// The base of the kit's controls: a rectangle in the frame, a value with the value it had
// when last drawn, a default value, a tag (the parameter it stands for) and a listener told
// of every change the user makes. Controls draw through a DrawContext and track the mouse
// themselves once the frame hands them a click.
//
// Threads: made, drawn and clicked on the editor's user-interface thread. The value is an
// atomic, because a host may set it (through the editor) from another thread.
#pragma once

#include "kit/DrawContext.h"
#include "kit/Geometry.h"

#include <atomic>
#include <cstdint>

namespace kit {

class AEffGUIEditor;
class Bitmap;
class Control;
class Frame;

class ControlListener {
public:
    virtual ~ControlListener() = default;
    virtual void valueChanged(DrawContext& context, Control& control) = 0;
};

class Control {
public:
    // Takes a reference to `background`, if any, for the control's life.
    Control(const Rect& size, ControlListener* listener, int32_t tag, Bitmap* background);
    virtual ~Control();

    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Paints the control and remembers the value drawn.
    void draw(DrawContext& context);
    // Draws the control if its value differs from the value last drawn.
    void update(DrawContext& context);
    // A value that is not a number counts as drawn once it has been drawn as such.
    bool isDirty() const;

    // A mouse button went down at `where`; the control tracks the mouse from here.
    virtual void mouse(DrawContext& context, Point where);
    // Where the platform runs the window on a thread of its own (platform::windowsOnOwnThread),
    // a control that follows the mouse asks its frame to track it (Frame::startTracking)
    // instead of looping: then each round of that thread calls trackStep while its button is
    // held, and trackEnd once, when the button comes up or the gesture is cut short (the
    // window gone, the pointer taken, the editor closed).
    virtual void trackStep(DrawContext&) {}
    virtual void trackEnd(DrawContext&) {}
    // Whether the control takes the mouse wheel; others leave it to the host.
    virtual bool takesWheel() const { return false; }
    // The wheel turned by `notches` whole notches (positive away from the user) over it.
    virtual void wheel(DrawContext&, Point, int) {}

    float getValue() const { return value.load(std::memory_order_relaxed); }
    void setValue(float v) { value.store(v, std::memory_order_relaxed); }
    float lastDrawnValue() const { return lastDrawn; }
    float getDefaultValue() const { return defaultValue; }
    void setDefaultValue(float v) { defaultValue = v; }
    int32_t getTag() const { return tag; }
    ControlListener* getListener() const { return listener; }

    const Rect& getSize() const { return size; }
    const Rect& getMouseArea() const { return mouseArea; }
    void setMouseArea(const Rect& area) { mouseArea = area; }
    bool isMouseEnabled() const { return mouseEnabled; }
    void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }

    Bitmap* getBackground() const { return background; }
    Point getBackgroundOffset() const { return backgroundOffset; }
    void setBackgroundOffset(Point offset) { backgroundOffset = offset; }

    // Set by the frame when the control is added to it.
    void attach(Frame* owner) { frame = owner; }
    Frame* getFrame() const { return frame; }
    AEffGUIEditor* getEditor() const;

protected:
    virtual void paint(DrawContext& context);
    // Tells the listener of the current value.
    void report(DrawContext& context);
    // Brackets a gesture for the host (audioMasterBeginEdit / EndEdit of the tag).
    void beginEdit();
    void endEdit();
    // The frame was closed while this control handled the mouse: a tracking loop ends.
    bool frameClosing() const;

    Rect size;
    Rect mouseArea;

private:
    ControlListener* listener;
    int32_t tag;
    Bitmap* background;
    Point backgroundOffset;
    std::atomic<float> value{0.0f};
    float lastDrawn = 0.0f;
    float defaultValue = 0.5f;
    bool mouseEnabled = true;
    Frame* frame = nullptr;
};

} // namespace kit
