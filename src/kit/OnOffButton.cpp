/*
 * Paints the off or on half of its bitmap by isOn and toggles on a left click; isOn holds for any
 * value of magnitude 1 or more, so 0.5 counts as off and toggles to 1.
 */
#include "kit/OnOffButton.h"

#include "kit/Bitmap.h"

namespace kit {

OnOffButton::OnOffButton(const Rect& area, ControlListener* listener, int32_t tag,
                         Bitmap* background)
    : Control(area, listener, tag, background) {}

bool OnOffButton::isOn() const {
    const float v = getValue();
    return v >= 1.0f || v <= -1.0f;
}

void OnOffButton::paint(DrawContext& context) {
    if (Bitmap* bitmap = getBackground()) {
        context.drawBitmap(*bitmap, size, {0, isOn() ? size.height() : 0});
    }
}

void OnOffButton::mouse(DrawContext& context, Point) {
    if (!(context.mouseButtons() & kLeftButton)) {
        return;
    }
    setValue(isOn() ? 0.0f : 1.0f);
    draw(context);
    report(context);
}

} // namespace kit
