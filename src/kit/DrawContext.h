// The kit's drawing state over a platform canvas: one of eight numbered fonts, the font,
// line and fill colours, the pen position, strings with alignment, bitmaps, and the state
// of the mouse buttons and modifier keys as the controls ask for it: the user's primary and
// secondary buttons, as window messages name them, whichever physical buttons they are.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Geometry.h"
#include "platform/Graphics.h"

#include <cstdint>

namespace kit {

class Bitmap;
class Frame;

using Colour = platform::Colour;

// Mouse-button state bits: the logical buttons (left is the user's primary button, right the
// secondary, whichever physical buttons they are) and the modifier keys.
enum MouseState : int {
    kLeftButton = 1,
    kMiddleButton = 2,
    kRightButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
};

// The numbered fonts: 0 Arial 12 bold, 1 Arial 18, 2 Arial 14, 3 Arial 12, 4 Arial 11,
// 5 Arial 10, 6 Arial 9, 7 Symbol 13 (pixels: the height of the characters, not of the
// line they sit in).
constexpr int kFontCount = 8;

// Font style bits.
enum FontStyle : int { kBold = 1, kItalic = 2, kUnderline = 4 };

// Horizontal text alignment: left (one pixel in from the edge), centred, right.
enum TextAlignment : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

constexpr Colour kBlack{0, 0, 0};
constexpr Colour kWhite{255, 255, 255};

class DrawContext {
public:
    // `frame` may be null for a context that draws into a bitmap.
    DrawContext(Frame* frame, platform::Canvas& canvas);

    // Font `font` (0-7; others keep the current one) at `size` pixels, 0 for the font's own
    // size, with the style bits.
    void setFont(int font, int size = 0, int style = 0);
    const platform::Font& font() const { return currentFont; }
    void setFontColour(Colour colour) { fontColour = colour; }
    void setLineColour(Colour colour);
    void setFillColour(Colour colour) { fillColour = colour; }

    void moveTo(Point p);
    void lineTo(Point p);
    void fillRect(const Rect& area);
    void frameRect(const Rect& area);
    // One line of text in `area`, vertically centred; `opaque` fills the area with the fill
    // colour first.
    void drawString(const char* text, const Rect& area, bool opaque = false,
                    int align = kAlignCentre);
    // The part of `bitmap` from `offset` on, of the size of `target`, copied into `target`.
    void drawBitmap(const Bitmap& bitmap, const Rect& target, Point offset = {});
    // As drawBitmap, but ANDed into what is there: white pixels of the bitmap leave the
    // target as it is.
    void drawBitmapMasked(const Bitmap& bitmap, const Rect& target, Point offset = {});

    // The buttons and modifiers of the mouse gesture being handled (MouseState bits): those
    // now down, and the button whose press is being handled even when it is already up
    // again. Mouse handlers and listeners decide by these.
    int mouseButtons() const;
    // Only the buttons and modifiers now down: what a loop that tracks a held button polls.
    int buttonsDown() const;
    // Set by the frame for the press that it hands to a control (a MouseState button bit).
    void setPressedButton(int button) { pressedButton = button; }
    // The pointer in frame coordinates; (0, 0) without a frame.
    Point mouseLocation() const;
    Frame* frame() const { return owner; }

private:
    Frame* owner;
    platform::Canvas& canvas;
    platform::Font currentFont;
    Colour fontColour = kWhite;
    Colour fillColour = kBlack;
    int pressedButton = 0;
};

} // namespace kit
