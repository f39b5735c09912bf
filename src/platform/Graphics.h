// Drawing for the GUI kit: images in memory (bitmap resources and blank ones), and canvases
// that draw lines, filled and framed rectangles, single-line text and image copies into an
// image or a window. The Windows build uses GDI (DIB sections, memory device contexts, pens,
// fonts, BitBlt); the X11 build draws into cairo image surfaces with GDI's pixel rules (a
// window's canvas into the window's copy in memory, then shown); the headless build draws into
// plain pixel buffers and records every text it is asked to draw, so that tests can check pixels
// and texts.
//
// Threads: the editor's user-interface thread only.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <memory>

namespace platform {

struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
inline bool operator==(Colour a, Colour b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator!=(Colour a, Colour b) {
    return !(a == b);
}

struct Font {
    const char* face = "Arial"; // "Arial" or "Symbol"
    int height = 12;            // pixels, the height of the characters (not of the cell)
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

enum class TextAlign { kLeft, kCentre, kRight };

// How an image copy combines with what is already there.
enum class RasterOp {
    kCopy, // the source replaces the target
    kAnd,  // bitwise AND of source and target, per colour channel
};

// A bitmap in memory. Pixels are 24-bit colours; (0, 0) is the top left.
class Image {
public:
    // The bitmap resource `resourceId` of the module, or null if there is none.
    static std::unique_ptr<Image> fromResource(int resourceId);
    // A new image of the given size, all white; null if it cannot be made.
    static std::unique_ptr<Image> blank(int width, int height);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const;
    int height() const;
    // The system's handle: an HBITMAP on Windows, the cairo surface on X11, the pixel buffer
    // on the headless build.
    void* nativeHandle() const;
    // The colour at (x, y); black outside the image.
    Colour pixel(int x, int y) const;

    struct Impl;
    Impl& impl() const { return *self; }

private:
    explicit Image(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> self;
};

// Draws into an image or a window. Lines follow GDI's rule: from the current point up to,
// but not including, the end point, which becomes the current point.
class Canvas {
public:
    explicit Canvas(Image& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void setLineColour(Colour colour);
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    // Fills left <= x < right, top <= y < bottom.
    void fillRect(const Rect& area, Colour colour);
    // A one-pixel outline along the inside of `area`.
    void frameRect(const Rect& area, Colour colour);
    // One line of UTF-8 text, aligned horizontally and centred vertically in `area`; no
    // character is taken as a prefix mark. The Symbol font takes the bytes as they are. With
    // `opaque` the area is first filled with `background`.
    void drawText(const char* text, const Rect& area, const Font& font, Colour colour,
                  TextAlign align, bool opaque, Colour background);
    // Combines the source pixels from (sourceX, sourceY) into `target`, clipped to both.
    void blit(const Image& source, int sourceX, int sourceY, const Rect& target, RasterOp op);

    struct Impl;
    // Made by a window for drawing straight into it.
    explicit Canvas(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> self;
};

} // namespace platform
