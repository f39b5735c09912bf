/*
 * Draws the knob and turns drags and wheel notches into values. Painting and circular mode share
 * one value-to-angle mapping: 225 degrees for 0, swept clockwise by 270 to -45 degrees for 1. A
 * left drag records where and at what value it began. Each trackStep then reads the pointer and
 * derives a value by the host's knob mode, reporting and redrawing only on a change. The drag runs
 * either in a local idle loop or through the frame's tracking, and trackEnd closes the edit.
 */
#include "kit/Knob.h"

#include "kit/AEffGUIEditor.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "platform/EventLoop.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStartAngle = 225.0; // value 0, lower left
constexpr double kSweep = 270.0;      // to value 1, lower right

// Not a number gives 0, so that no gesture carries one.
float clamp01(double v) {
    return v == v ? static_cast<float>(std::clamp(v, 0.0, 1.0)) : 0.0f;
}

// A value that is not a number counts as 0, as the knob draws it.
float orZero(float v) {
    return v == v ? v : 0.0f;
}

} // namespace

Knob::Knob(const Rect& area, ControlListener* listener, int32_t tag, Bitmap* background,
           Bitmap* handleBitmap, Point offset)
    : Control(area, listener, tag, background), handle(handleBitmap) {
    setBackgroundOffset(offset);
    if (handle) {
        handle->retain();
    }
}

Knob::~Knob() {
    if (handle) {
        handle->release();
    }
}

Point Knob::handlePosition(float value) const {
    const int handleWidth = handle ? handle->width() : 0;
    const int handleHeight = handle ? handle->height() : 0;
    const double v = value == value ? std::clamp(static_cast<double>(value), 0.0, 1.0) : 0.0;
    const double angle = (kStartAngle - kSweep * v) * kPi / 180.0;
    // The radius keeps the handle inside the smaller side with 2 pixels to spare: for a 40x40 knob
    // and a 10-pixel handle it is 20 - 5 - 2 = 13.
    const double radius = std::min(size.width(), size.height()) / 2.0 - handleWidth / 2.0 - 2.0;
    const double cx = size.left + size.width() / 2.0;
    const double cy = size.top + size.height() / 2.0;
    // Screen y grows downwards, so the sine is subtracted, and half the handle's size moves its
    // centre to its top left corner; value 0.5 gives 225 - 135 = 90 degrees, straight above the
    // centre.
    return {static_cast<int>(std::lround(cx + radius * std::cos(angle) - handleWidth / 2.0)),
            static_cast<int>(std::lround(cy - radius * std::sin(angle) - handleHeight / 2.0))};
}

void Knob::paint(DrawContext& context) {
    if (Bitmap* bitmap = getBackground()) {
        context.drawBitmap(*bitmap, size, getBackgroundOffset());
    }
    if (handle && handle->width() > 0) {
        const Point at = handlePosition(getValue());
        context.drawBitmapMasked(*handle,
                                 {at.x, at.y, at.x + handle->width(), at.y + handle->height()});
    }
}

double Knob::angleOf(Point where) const {
    const double dx = where.x - (size.left + size.width() / 2.0);
    const double dy = (size.top + size.height() / 2.0) - where.y;
    return std::atan2(dy, dx) * 180.0 / kPi;
}

float Knob::valueAtAngle(Point where, float current) const {
    const double dx = where.x - (size.left + size.width() / 2.0);
    const double dy = where.y - (size.top + size.height() / 2.0);
    if (dx * dx + dy * dy < 1.0) {
        return current;
    }
    // Degrees from the start position, clockwise, with the cut straight below the centre.
    double travel = kStartAngle - angleOf(where);
    // A pointer straight below has angle -90 and travel 315, which wraps to -45 and clamps to 0;
    // at angle -60 the travel is 285, and 285 / 270 clamps to 1.
    if (travel < -45.0) {
        travel += 360.0;
    } else if (travel >= 315.0) {
        travel -= 360.0;
    }
    return clamp01(travel / kSweep);
}

void Knob::mouse(DrawContext& context, Point where) {
    const int buttons = context.mouseButtons();
    if (!(buttons & kLeftButton)) {
        return;
    }
    if (buttons & kControl) {
        beginEdit();
        setValue(getDefaultValue());
        report(context);
        update(context);
        endEdit();
        return;
    }
    if (!(context.buttonsDown() & kLeftButton)) {
        return; // up before the press was handled: a click without a drag keeps the value
    }
    beginEdit();
    dragStart = where;
    dragPrevious = where;
    dragStartValue = orZero(getValue());
    if (platform::windowsOnOwnThread() && getFrame()) {
        getFrame()->startTracking(*this, context);
        return;
    }
    AEffGUIEditor* editor = getEditor();
    do {
        trackStep(context);
        if (editor) {
            editor->doIdleStuff();
        }
        platform::refreshInputState();
    } while ((context.buttonsDown() & kLeftButton) && !frameClosing());
    trackEnd(context);
}

void Knob::trackStep(DrawContext& context) {
    const int32_t mode = AEffGUIEditor::knobMode();
    const Point at = context.mouseLocation();
    const float current = orZero(getValue());
    float v = current;
    if (mode == kLinearMode) {
        // Right and up both raise the value: 150 pixels cover the full range, 1500 with Shift;
        // from 0.2, dragging 30 right and 15 up gives 0.2 + 45 / 150 = 0.5.
        const double range = (context.mouseButtons() & kShift) ? 10.0 * kLinearRange : kLinearRange;
        v = clamp01(dragStartValue + ((at.x - dragStart.x) - (at.y - dragStart.y)) / range);
    } else if (mode == kRelativeCircularMode) {
        // The turn is measured from the last step's point and wrapped into -180..180, so going
        // from 179 to -179 degrees counts as -2, not 358; clockwise turning raises the value.
        double turn = angleOf(dragPrevious) - angleOf(at);
        if (turn > 180.0) {
            turn -= 360.0;
        } else if (turn < -180.0) {
            turn += 360.0;
        }
        v = clamp01(current + turn / kSweep);
    } else {
        v = valueAtAngle(at, current);
    }
    dragPrevious = at;
    if (v != current) {
        setValue(v);
        report(context);
        update(context);
    }
}

void Knob::trackEnd(DrawContext&) {
    endEdit();
}

float Knob::wheelValue(float value, int notches) const {
    const double perUnit = wheelSteps.perUnit;
    const double centre = wheelSteps.centre;
    // With perUnit 100 and centre 0, the value 0.237 shows 23 and three notches target 26; the
    // float nearest 0.26 shows 25, so it is nudged up until it shows 26.
    auto shownFor = [&](double v) { return std::trunc((v - centre) * perUnit); };
    const double lowest = shownFor(0.0);
    const double highest = shownFor(1.0);
    const double shown = std::clamp(shownFor(orZero(value)), lowest, highest);
    const double target = std::clamp(shown + notches, lowest, highest);
    // The float nearest the step's value may fall just short of it (or beyond): move by
    // single floats until it shows the number wanted.
    float result = static_cast<float>(centre + target / perUnit);
    while (shownFor(result) < target) {
        result = std::nextafter(result, 2.0f);
    }
    while (shownFor(result) > target) {
        result = std::nextafter(result, -1.0f);
    }
    return result;
}

void Knob::wheel(DrawContext& context, Point, int notches) {
    const float v = wheelValue(getValue(), notches);
    if (v == getValue()) {
        return; // at the end already: nothing for the host
    }
    beginEdit();
    setValue(v);
    report(context);
    update(context);
    endEdit();
}

} // namespace kit
