// A rotary knob: its background bitmap, then the handle bitmap placed on a circle by the
// value (0 at the lower left, 1 at the lower right, 270 degrees apart), ANDed in so that the
// handle's white corners leave the background showing. A left drag changes the value by the
// host's knob mode (circular: the value follows the pointer's angle; relative circular: the
// angle's change; linear: horizontal and vertical travel, finer with Shift), reporting each
// change; a left click with Control held sets the default value; a click whose button is up
// again before it is handled keeps the value. Over the knob the mouse wheel moves the value
// by one step of a number shown for it per notch (see WheelSteps). Each gesture is bracketed
// by beginEdit and endEdit of the tag. A value that is not a number draws as 0 and counts as
// 0 for every gesture, so that none reports one.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"

namespace kit {

// The number shown for a value v is truncate((v - centre) x perUnit), truncated toward zero;
// one wheel notch moves the knob to the value that shows the next number, within 0 to 1.
struct WheelSteps {
    double perUnit = 100.0; // the kit's own display shows two decimals
    double centre = 0.0;
};

class Knob : public Control {
public:
    Knob(const Rect& size, ControlListener* listener, int32_t tag, Bitmap* background,
         Bitmap* handle, Point offset);
    ~Knob() override;

    void mouse(DrawContext& context, Point where) override;
    void trackStep(DrawContext& context) override;
    void trackEnd(DrawContext& context) override;
    bool takesWheel() const override { return true; }
    void wheel(DrawContext& context, Point where, int notches) override;
    void setWheelSteps(WheelSteps steps) { wheelSteps = steps; }
    // The value `notches` wheel notches away from `value`.
    float wheelValue(float value, int notches) const;

    // Where the handle's top left corner goes for `value`.
    Point handlePosition(float value) const;
    // The value that circular mode gives for the pointer at `where`; `current` when the
    // pointer is on the centre.
    float valueAtAngle(Point where, float current) const;

    static constexpr int kLinearRange = 150; // pixels of travel for the full range

protected:
    void paint(DrawContext& context) override;

private:
    double angleOf(Point where) const; // degrees, counter-clockwise from the right
    Bitmap* handle;
    WheelSteps wheelSteps;
    // The drag being followed: where and at what value it began, the pointer's last place.
    Point dragStart{};
    Point dragPrevious{};
    float dragStartValue = 0.0f;
};

} // namespace kit
