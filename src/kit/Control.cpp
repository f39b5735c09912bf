/*
 * Gives every control its redraw bookkeeping: draw records the value it painted, so update and the
 * frame's idle repaint only controls whose value has moved since. The background bitmap is
 * retained for the control's whole life. Edits and listener reports go through the frame's editor,
 * and do nothing while the control is unattached.
 */
#include "kit/Control.h"

#include "kit/AEffGUIEditor.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"

namespace kit {

Control::Control(const Rect& area, ControlListener* changeListener, int32_t controlTag,
                 Bitmap* backgroundBitmap)
    : size(area), mouseArea(area), listener(changeListener), tag(controlTag),
      background(backgroundBitmap) {
    if (background) {
        background->retain();
    }
}

Control::~Control() {
    if (background) {
        background->release();
    }
}

void Control::draw(DrawContext& context) {
    // The value is read before painting, so a host change that lands during paint leaves lastDrawn
    // behind and the control is drawn again at the next idle.
    const float drawn = getValue();
    paint(context);
    lastDrawn = drawn;
}

void Control::update(DrawContext& context) {
    if (isDirty()) {
        draw(context);
    }
}

bool Control::isDirty() const {
    const float v = getValue();
    // NaN never equals itself, so without this check a NaN value would count as dirty on every
    // idle.
    if (v != v && lastDrawn != lastDrawn) {
        return false;
    }
    return v != lastDrawn;
}

void Control::mouse(DrawContext&, Point) {}

bool Control::frameClosing() const {
    return frame && frame->isClosing();
}

void Control::paint(DrawContext& context) {
    if (background) {
        context.drawBitmap(*background, size, backgroundOffset);
    }
}

void Control::report(DrawContext& context) {
    if (listener) {
        listener->valueChanged(context, *this);
    }
}

AEffGUIEditor* Control::getEditor() const {
    return frame ? frame->getEditor() : nullptr;
}

void Control::beginEdit() {
    if (AEffGUIEditor* editor = getEditor()) {
        editor->beginEdit(tag);
    }
}

void Control::endEdit() {
    if (AEffGUIEditor* editor = getEditor()) {
        editor->endEdit(tag);
    }
}

} // namespace kit
