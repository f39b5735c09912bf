/*
 * Maps the kit's drawing calls onto a platform canvas and reports the mouse buttons and modifier
 * keys as MouseState bits. The context keeps the font, font colour and fill colour itself and
 * starts on font 0. Fills, frames and opaque text all use the fill colour, while lines use the
 * canvas's own line colour.
 */
#include "kit/DrawContext.h"

#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "platform/Input.h"

namespace kit {

namespace {

struct FontRow {
    const char* face;
    int size;
    bool bold;
};
// Indexed by font number, so the rows must stay in the order that the header lists the fonts.
constexpr FontRow kFonts[kFontCount] = {
    {"Arial", 12, true},  {"Arial", 18, false}, {"Arial", 14, false}, {"Arial", 12, false},
    {"Arial", 11, false}, {"Arial", 10, false}, {"Arial", 9, false},  {"Symbol", 13, false},
};

constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkAlt = 0x12;

bool down(int virtualKey) {
    // Only bit 0x8000 of the state is read, as the mark of a key down now.
    return (platform::keyState(virtualKey) & 0x8000) != 0;
}

// A mouse button as the editor's window saw it go down and up.
bool held(int buttonKey) {
    return (platform::trackedButtonState(buttonKey) & 0x8000) != 0;
}

} // namespace

DrawContext::DrawContext(Frame* frame, platform::Canvas& target) : owner(frame), canvas(target) {
    setFont(0);
}

void DrawContext::setFont(int font, int size, int style) {
    // An out-of-range font returns before any field changes, so the size and style given with it
    // are dropped too.
    if (font < 0 || font >= kFontCount) {
        return;
    }
    const FontRow& row = kFonts[font];
    currentFont.face = row.face;
    currentFont.height = size > 0 ? size : row.size;
    // Style bits can add bold to a font but cannot remove it, so font 0 stays bold even with style
    // 0.
    currentFont.bold = row.bold || (style & kBold) != 0;
    currentFont.italic = (style & kItalic) != 0;
    currentFont.underline = (style & kUnderline) != 0;
}

void DrawContext::setLineColour(Colour colour) {
    canvas.setLineColour(colour);
}

void DrawContext::moveTo(Point p) {
    canvas.moveTo(p.x, p.y);
}

void DrawContext::lineTo(Point p) {
    canvas.lineTo(p.x, p.y);
}

void DrawContext::fillRect(const Rect& area) {
    canvas.fillRect(area.toPlatform(), fillColour);
}

void DrawContext::frameRect(const Rect& area) {
    // The outline is drawn in the fill colour, not the line colour.
    canvas.frameRect(area.toPlatform(), fillColour);
}

void DrawContext::drawString(const char* text, const Rect& area, bool opaque, int align) {
    Rect box = area;
    platform::TextAlign how = platform::TextAlign::kCentre;
    if (align == kAlignLeft) {
        how = platform::TextAlign::kLeft;
        // Only left alignment moves the box, one pixel in; any align value other than left or
        // right centres the text.
        box.left += 1;
    } else if (align == kAlignRight) {
        how = platform::TextAlign::kRight;
    }
    canvas.drawText(text ? text : "", box.toPlatform(), currentFont, fontColour, how, opaque,
                    fillColour);
}

void DrawContext::drawBitmap(const Bitmap& bitmap, const Rect& target, Point offset) {
    if (const platform::Image* image = bitmap.pixels()) {
        canvas.blit(*image, offset.x, offset.y, target.toPlatform(), platform::RasterOp::kCopy);
    }
}

void DrawContext::drawBitmapMasked(const Bitmap& bitmap, const Rect& target, Point offset) {
    if (const platform::Image* image = bitmap.pixels()) {
        canvas.blit(*image, offset.x, offset.y, target.toPlatform(), platform::RasterOp::kAnd);
    }
}

int DrawContext::mouseButtons() const {
    // ORing in the pressed button lets a handler see a quick click whose button was released
    // before the handler read the state.
    return buttonsDown() | pressedButton;
}

int DrawContext::buttonsDown() const {
    using platform::MouseButton;
    int state = 0;
    // Each logical button is read through its physical key, so with swapped buttons the user's
    // primary button still reports as kLeftButton.
    state |= held(platform::physicalButtonKey(MouseButton::kPrimary)) ? kLeftButton : 0;
    state |= held(platform::physicalButtonKey(MouseButton::kMiddle)) ? kMiddleButton : 0;
    state |= held(platform::physicalButtonKey(MouseButton::kSecondary)) ? kRightButton : 0;
    state |= down(kVkShift) ? kShift : 0;
    state |= down(kVkControl) ? kControl : 0;
    state |= down(kVkAlt) ? kAlt : 0;
    return state;
}

Point DrawContext::mouseLocation() const {
    return owner ? owner->mouseLocation() : Point{};
}

} // namespace kit
