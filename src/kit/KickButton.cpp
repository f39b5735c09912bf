/*
 * Runs the momentary button's gesture as three steps that both mouse paths share. pressAt sets the
 * value from whether a point lies in the control's rectangle, and reports and redraws only when
 * that changes it. trackStep feeds it the pointer's current place. trackEnd forces 0, reports,
 * redraws and closes the edit even if nothing changed. mouse runs the first press itself. Where
 * windows run on their own thread it then hands the button to the frame's tracking; otherwise it
 * loops here, idling the host and polling the buttons, until release or a closing frame.
 */
#include "kit/KickButton.h"

#include "kit/AEffGUIEditor.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "platform/EventLoop.h"

namespace kit {

KickButton::KickButton(const Rect& area, ControlListener* listener, int32_t tag, int height,
                       Bitmap* background, Point offset)
    : Control(area, listener, tag, background), imageHeight(height) {
    setBackgroundOffset(offset);
}

void KickButton::paint(DrawContext& context) {
    if (Bitmap* bitmap = getBackground()) {
        Point from = getBackgroundOffset();
        if (getValue() != 0.0f) {
            from.y += imageHeight;
        }
        context.drawBitmap(*bitmap, size, from);
    }
}

void KickButton::mouse(DrawContext& context, Point where) {
    if (!(context.mouseButtons() & kLeftButton)) {
        return;
    }
    beginEdit();
    // The first step takes the point of the press, so that a press counts even when the
    // button is already up again (a quick tap); then the pointer is followed while held.
    pressAt(context, where);
    if (platform::windowsOnOwnThread() && getFrame()) {
        getFrame()->startTracking(*this, context);
        return;
    }
    AEffGUIEditor* editor = getEditor();
    for (;;) {
        if (editor) {
            editor->doIdleStuff();
        }
        platform::refreshInputState();
        if (!(context.buttonsDown() & kLeftButton) || frameClosing()) {
            break;
        }
        trackStep(context);
    }
    trackEnd(context);
}

void KickButton::pressAt(DrawContext& context, Point at) {
    // contains counts the edges, so a pointer on the right or bottom border still holds the button
    // down.
    const float pressed = size.contains(at) ? 1.0f : 0.0f;
    if (pressed != getValue()) {
        setValue(pressed);
        report(context);
        update(context);
    }
}

void KickButton::trackStep(DrawContext& context) {
    pressAt(context, context.mouseLocation());
}

void KickButton::trackEnd(DrawContext& context) {
    setValue(0.0f);
    report(context);
    update(context);
    endEdit();
}

} // namespace kit
