// Headless drawing: images are plain pixel buffers, canvases draw lines and rectangles into
// them pixel by pixel and record the texts they are asked to draw instead of rasterising
// them. Bitmap resources are the embedded artwork unless a test replaces them.
#include "platform/Graphics.h"

#include "platform/PixelRules.h"

#include "platform/BmpFile.h"
#include "platform/headless/HeadlessGui.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#ifdef ZABRIN_EMBEDDED_BITMAPS
#include "resources/EmbeddedBitmaps.h"
#endif

namespace platform {

// Row-major pixels, width * height of them. at() answers null outside the image, so every writer
// clips by checking one pointer.
struct Image::Impl {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    Colour* at(int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return nullptr;
        }
        // Indexed in size_t so that y * width does not overflow int: pixel (3, 2) of a 10-wide
        // image is element 23.
        return &pixels[static_cast<size_t>(y) * width + x];
    }
};

} // namespace platform

namespace {

using platform::Colour;

// Guards replacements and textDraws. Every drawText, resource load and test control takes it.
std::mutex stateMutex;
// Replacements by resource number; an empty optional hides the resource.
std::map<int, std::optional<headless::DecodedBitmap>> replacements;
// Each drawText appends a record here until takeTextDraws swaps the list out.
std::vector<headless::TextDraw> textDraws;

// A replacement, hidden or not, wins over the embedded artwork. The lock is released before any
// embedded blob is decoded.
std::optional<headless::DecodedBitmap> resourceBitmap(int id) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        auto found = replacements.find(id);
        if (found != replacements.end()) {
            // Answers the optional as stored, so a hidden entry gives nullopt without trying the
            // embedded bitmap.
            return found->second;
        }
    }
#ifdef ZABRIN_EMBEDDED_BITMAPS
    // Embedded blobs are decoded again on every load; one that decodes to no pixels counts as
    // missing.
    const resources::Blob blob = resources::bitmapResource(id);
    if (blob.data && blob.size > 0) {
        headless::DecodedBitmap bmp = platform::decodeBmp(blob.data, blob.size);
        if (bmp.width > 0 && bmp.height > 0) {
            return bmp;
        }
    }
#endif
    return std::nullopt;
}

} // namespace

namespace headless {

void setBitmapResource(int id, int width, int height, std::vector<Colour> pixels) {
    DecodedBitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.pixels = std::move(pixels);
    // Pads or cuts the pixels to exactly width * height, with negative sides counting as 0, so the
    // buffer matches its stated size. fromResource still refuses non-positive sizes.
    bmp.pixels.resize(static_cast<size_t>(std::max(0, width)) * std::max(0, height));
    std::lock_guard<std::mutex> lock(stateMutex);
    replacements[id] = std::move(bmp);
}

void setBitmapResource(int id, int width, int height, Colour fill) {
    // Builds a vector of the fill colour; the other overload then sets its final length.
    setBitmapResource(id, width, height,
                      std::vector<Colour>(static_cast<size_t>(width) * height, fill));
}

void hideBitmapResource(int id) {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Stores an empty optional instead of erasing, so the load fails even where embedded artwork
    // exists.
    replacements[id] = std::nullopt;
}

std::vector<TextDraw> takeTextDraws() {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::vector<TextDraw> taken;
    taken.swap(textDraws);
    return taken;
}

namespace internal {
void resetGraphics() {
    std::lock_guard<std::mutex> lock(stateMutex);
    replacements.clear();
    textDraws.clear();
}
} // namespace internal

} // namespace headless

namespace platform {

Image::Image(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
Image::~Image() = default;

// Null for a missing, hidden or empty resource; otherwise the decoded pixels are moved into the
// new image.
std::unique_ptr<Image> Image::fromResource(int resourceId) {
    std::optional<headless::DecodedBitmap> bmp = resourceBitmap(resourceId);
    if (!bmp || bmp->width <= 0 || bmp->height <= 0) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->width = bmp->width;
    impl->height = bmp->height;
    impl->pixels = std::move(bmp->pixels);
    return std::unique_ptr<Image>(new Image(std::move(impl)));
}

// New images are white; a non-positive side gives null.
std::unique_ptr<Image> Image::blank(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    impl->pixels.assign(static_cast<size_t>(width) * height, Colour{255, 255, 255});
    return std::unique_ptr<Image>(new Image(std::move(impl)));
}

int Image::width() const {
    return self->width;
}
int Image::height() const {
    return self->height;
}
void* Image::nativeHandle() const {
    // The native handle here is the address of the first pixel of the row-major buffer.
    return self->pixels.data();
}
Colour Image::pixel(int x, int y) const {
    const Colour* p = self->at(x, y);
    // A pixel outside the image reads as a default Colour.
    return p ? *p : Colour{};
}

// Draws straight into the image's pixel state, which must outlive the canvas. identity is that
// state's address, stored with each text draw to show which image it went to.
struct Canvas::Impl {
    Image::Impl& target;
    const void* identity;
    Colour pen{};
    int penX = 0;
    int penY = 0;

    void plot(int x, int y, Colour c) {
        if (Colour* p = target.at(x, y)) {
            *p = c;
        }
    }
};

// The pen starts black at (0, 0), as Impl's member defaults give.
Canvas::Canvas(Image& target) : self(std::make_unique<Impl>(Impl{target.impl(), &target.impl()})) {}
Canvas::Canvas(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
Canvas::~Canvas() = default;

void Canvas::setLineColour(Colour colour) {
    self->pen = colour;
}

void Canvas::moveTo(int x, int y) {
    self->penX = x;
    self->penY = y;
}

// Plots from the pen up to but not including (x, y), then moves the pen there. moveTo(0,0) then
// lineTo(3,0) plots (0,0), (1,0) and (2,0), and a chained lineTo starts at (3,0).
void Canvas::lineTo(int x, int y) {
    walkLine(self->penX, self->penY, x, y,
             [this](int px, int py) { self->plot(px, py, self->pen); });
    self->penX = x;
    self->penY = y;
}

// Right and bottom are exclusive and each pixel is clipped by plot; an empty or inverted rectangle
// draws nothing.
void Canvas::fillRect(const Rect& area, Colour colour) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            self->plot(x, y, colour);
        }
    }
}

// A one-pixel border inside the exclusive edges: (0,0,4,3) outlines x 0..3 and y 0..2.
void Canvas::frameRect(const Rect& area, Colour colour) {
    // Without this return, an empty-width rectangle would still draw its two vertical edge lines.
    if (area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    for (int x = area.left; x < area.right; ++x) {
        self->plot(x, area.top, colour);
        self->plot(x, area.bottom - 1, colour);
    }
    for (int y = area.top; y < area.bottom; ++y) {
        self->plot(area.left, y, colour);
        self->plot(area.right - 1, y, colour);
    }
}

// Fills the background only when opaque. The text itself is recorded, not rasterised, and a null
// text or face is stored as an empty string.
void Canvas::drawText(const char* text, const Rect& area, const Font& font, Colour colour,
                      TextAlign align, bool opaque, Colour background) {
    if (opaque) {
        fillRect(area, background);
    }
    headless::TextDraw draw{text ? text : "", area,          font.face ? font.face : "",
                            font.height,      font.bold,     font.italic,
                            font.underline,   colour,        align,
                            opaque,           self->identity};
    std::lock_guard<std::mutex> lock(stateMutex);
    textDraws.push_back(std::move(draw));
}

// Each target pixel takes the source pixel at the same offset: with sourceX 2 and target.left 10,
// x 13 reads u 5. Pixels outside either image are skipped.
void Canvas::blit(const Image& source, int sourceX, int sourceY, const Rect& target, RasterOp op) {
    const Image::Impl& from = source.impl();
    for (int y = target.top; y < target.bottom; ++y) {
        for (int x = target.left; x < target.right; ++x) {
            const int u = sourceX + (x - target.left);
            const int v = sourceY + (y - target.top);
            if (u < 0 || v < 0 || u >= from.width || v >= from.height) {
                continue;
            }
            Colour* p = self->target.at(x, y);
            if (!p) {
                continue;
            }
            const Colour s = from.pixels[static_cast<size_t>(v) * from.width + u];
            // kAnd combines each channel with bitwise AND; every other op copies the source pixel.
            if (op == RasterOp::kAnd) {
                *p = Colour{static_cast<uint8_t>(p->red & s.red),
                            static_cast<uint8_t>(p->green & s.green),
                            static_cast<uint8_t>(p->blue & s.blue)};
            } else {
                *p = s;
            }
        }
    }
}

} // namespace platform
