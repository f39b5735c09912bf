// A rotary knob: its background bitmap, then the handle bitmap placed on a circle by the
// value (0 at the lower left, 1 at the lower right, 270 degrees apart), ANDed in so that the
// handle's white corners leave the background showing. A left drag changes the value by the
// host's knob mode (circular: the value follows the pointer's angle; relative circular: the
// angle's change; linear: horizontal and vertical travel, finer with Shift), reporting each
// change; a left click with Control held sets the default value. Both are bracketed by
// beginEdit and endEdit of the tag.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"

namespace kit {

class Knob : public Control {
public:
    Knob(const Rect& size, ControlListener* listener, int32_t tag, Bitmap* background,
         Bitmap* handle, Point offset);
    ~Knob() override;

    void mouse(DrawContext& context, Point where) override;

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
};

} // namespace kit
