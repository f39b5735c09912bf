// Headless drawing: images are plain pixel buffers, canvases draw lines and rectangles into
// them pixel by pixel and record the texts they are asked to draw instead of rasterising
// them. Bitmap resources are the embedded artwork unless a test replaces them.
#include "platform/Graphics.h"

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

struct Image::Impl {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    Colour* at(int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return nullptr;
        }
        return &pixels[static_cast<size_t>(y) * width + x];
    }
};

} // namespace platform

namespace {

using platform::Colour;

std::mutex stateMutex;
// Replacements by resource number; an empty optional hides the resource.
std::map<int, std::optional<headless::DecodedBitmap>> replacements;
std::vector<headless::TextDraw> textDraws;

uint32_t readLe(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

std::optional<headless::DecodedBitmap> resourceBitmap(int id) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        auto found = replacements.find(id);
        if (found != replacements.end()) {
            return found->second;
        }
    }
#ifdef ZABRIN_EMBEDDED_BITMAPS
    const resources::Blob blob = resources::bitmapResource(id);
    if (blob.data && blob.size > 0) {
        headless::DecodedBitmap bmp = headless::decodeBmp(blob.data, blob.size);
        if (bmp.width > 0 && bmp.height > 0) {
            return bmp;
        }
    }
#endif
    return std::nullopt;
}

} // namespace

namespace headless {

DecodedBitmap decodeBmp(const unsigned char* data, size_t size) {
    constexpr size_t kFileHeader = 14;
    constexpr size_t kInfoHeader = 40;
    if (!data || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') {
        return {};
    }
    const unsigned char* info = data + kFileHeader;
    const uint32_t pixelOffset = readLe(data + 10, 4);
    const int32_t width = static_cast<int32_t>(readLe(info + 4, 4));
    const int32_t rawHeight = static_cast<int32_t>(readLe(info + 8, 4));
    const uint32_t bitCount = readLe(info + 14, 2);
    const uint32_t compression = readLe(info + 16, 4);
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        (bitCount != 24 && bitCount != 32) || (compression != 0 && compression != 3)) {
        return {};
    }
    const size_t bytesPerPixel = bitCount / 8;
    const size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t{3};
    if (pixelOffset > size || (size - pixelOffset) / stride < static_cast<size_t>(height)) {
        return {};
    }
    DecodedBitmap bmp;
    bmp.width = width;
    bmp.height = static_cast<int>(height);
    bmp.pixels.resize(static_cast<size_t>(width) * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        const int sourceRow = topDown ? y : bmp.height - 1 - y;
        const unsigned char* row = data + pixelOffset + static_cast<size_t>(sourceRow) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * bytesPerPixel;
            bmp.pixels[static_cast<size_t>(y) * width + x] = Colour{p[2], p[1], p[0]};
        }
    }
    return bmp;
}

void setBitmapResource(int id, int width, int height, std::vector<Colour> pixels) {
    DecodedBitmap bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.pixels = std::move(pixels);
    bmp.pixels.resize(static_cast<size_t>(std::max(0, width)) * std::max(0, height));
    std::lock_guard<std::mutex> lock(stateMutex);
    replacements[id] = std::move(bmp);
}

void setBitmapResource(int id, int width, int height, Colour fill) {
    setBitmapResource(id, width, height,
                      std::vector<Colour>(static_cast<size_t>(width) * height, fill));
}

void hideBitmapResource(int id) {
    std::lock_guard<std::mutex> lock(stateMutex);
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
    return self->pixels.data();
}
Colour Image::pixel(int x, int y) const {
    const Colour* p = self->at(x, y);
    return p ? *p : Colour{};
}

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

void Canvas::lineTo(int x, int y) {
    // Bresenham from the current point; the end point itself is left out, as GDI does.
    int cx = self->penX;
    int cy = self->penY;
    const int dx = std::abs(x - cx);
    const int dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1;
    const int sy = cy < y ? 1 : -1;
    int error = dx + dy;
    while (cx != x || cy != y) {
        self->plot(cx, cy, self->pen);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cx += sx;
        }
        if (twice <= dx) {
            error += dx;
            cy += sy;
        }
    }
    self->penX = x;
    self->penY = y;
}

void Canvas::fillRect(const Rect& area, Colour colour) {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            self->plot(x, y, colour);
        }
    }
}

void Canvas::frameRect(const Rect& area, Colour colour) {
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
