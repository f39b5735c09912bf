/*
 * Implements the display's text path: paint formats the value into a stack buffer and passes it to
 * paintText, which the option menu also calls with its entry text. paintText draws the background,
 * then a one-pixel bevel, then the string.
 */
#include "kit/ParamDisplay.h"

#include "kit/Bitmap.h"

#include <cstdio>

namespace kit {

ParamDisplay::ParamDisplay(const Rect& area, Bitmap* background, int frameStyle)
    : Control(area, nullptr, 0, background), style(frameStyle) {
    // This constructor has no listener or tag, so clicks are switched off.
    setMouseEnabled(false);
}

ParamDisplay::ParamDisplay(const Rect& area, ControlListener* listener, int32_t tag,
                           Bitmap* background, int frameStyle)
    : Control(area, listener, tag, background), style(frameStyle) {}

void ParamDisplay::setFrameColours(Colour shadow, Colour highlight) {
    shadowColour = shadow;
    highlightColour = highlight;
}

void ParamDisplay::format(float value, char* text) const {
    text[0] = '\0';
    if (textConverter) {
        textConverter(value, text);
    } else {
        // snprintf truncates to the buffer; 3.14159 shows as 3.14 and 0.5 as 0.50.
        std::snprintf(text, kTextBufferSize, "%2.2f", static_cast<double>(value));
    }
}

void ParamDisplay::paint(DrawContext& context) {
    char text[kTextBufferSize];
    format(getValue(), text);
    paintText(context, text);
}

void ParamDisplay::paintText(DrawContext& context, const char* text) {
    if (Bitmap* bitmap = getBackground()) {
        context.drawBitmap(*bitmap, size, getBackgroundOffset());
    }
    if (style & (kFrame3DIn | kFrame3DOut)) {
        const bool sunken = (style & kFrame3DIn) != 0;
        // right and bottom lie just outside the area, so the bevel runs on the last covered column
        // and row; the top and left lines take one colour and the bottom and right lines the
        // other.
        const int right = size.right - 1;
        const int bottom = size.bottom - 1;
        context.setLineColour(sunken ? shadowColour : highlightColour);
        context.moveTo({size.left, bottom});
        context.lineTo({size.left, size.top});
        context.lineTo({right, size.top});
        context.setLineColour(sunken ? highlightColour : shadowColour);
        context.lineTo({right, bottom});
        context.lineTo({size.left, bottom});
    }
    context.setFont(fontId);
    context.setFontColour(fontColour);
    context.setFillColour(backColour);
    context.drawString(text, size, (style & kOpaqueText) != 0, alignment);
}

} // namespace kit
