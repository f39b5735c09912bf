// A value display: its background, then its value as text, made by a text converter or
// else with two decimals ("%2.2f"). No frame and a transparent text background unless the
// style asks otherwise. It takes no mouse input.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"

namespace kit {

// Frame styles of displays and menus.
enum FrameStyle : int {
    kNoFrame = 0,
    kFrame3DIn = 1,  // sunken: shadow colour top and left, highlight colour bottom and right
    kFrame3DOut = 2, // raised: the other way round
    kOpaqueText = 4, // text drawn over the background colour
};

// Writes the text of `value` into `text`, a buffer of kTextBufferSize bytes that holds the
// empty string when called.
using TextConverter = void (*)(float value, char* text);
constexpr int kTextBufferSize = 256;

class ParamDisplay : public Control {
public:
    ParamDisplay(const Rect& size, Bitmap* background, int style);

    void setTextConverter(TextConverter converter) { textConverter = converter; }
    void setAlignment(int align) { alignment = align; }
    void setFont(int font) { fontId = font; }
    void setFontColour(Colour colour) { fontColour = colour; }
    void setFrameColours(Colour shadow, Colour highlight);
    void setBackColour(Colour colour) { backColour = colour; }

    // The text that the display shows for `value`.
    void format(float value, char* text) const;

protected:
    // For controls that show text and take clicks (the option menu).
    ParamDisplay(const Rect& size, ControlListener* listener, int32_t tag, Bitmap* background,
                 int style);
    void paint(DrawContext& context) override;
    // Background and the frame of the style; then `text` in the display's font.
    void paintText(DrawContext& context, const char* text);

private:
    int style;
    TextConverter textConverter = nullptr;
    int alignment = kAlignCentre;
    int fontId = 0;
    Colour fontColour = kWhite;
    Colour backColour = kBlack;
    Colour shadowColour = kBlack;
    Colour highlightColour = kBlack;
};

} // namespace kit
