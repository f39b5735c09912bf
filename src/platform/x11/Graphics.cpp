// cairo drawing with GDI's results: images are RGB24 image surfaces, canvases set the
// pixels of lines (Bresenham, the end point left out), rectangles and image copies
// themselves, so that edges land on the same pixels as on Windows, and let cairo render the
// texts in Liberation Sans, Arial's metric twin, at the same character heights.
#include "platform/Graphics.h"
#include "platform/BmpFile.h"
#include "platform/PixelRules.h"
#include "platform/x11/CanvasImpl.h"

#include "resources/EmbeddedBitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using platform::Colour;
using platform::Rect;

uint32_t packed(Colour c) {
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

Colour unpacked(uint32_t p) {
    return Colour{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                  static_cast<uint8_t>(p)};
}

// Direct access to an image surface's pixels, bracketed as cairo asks: cairo's pending
// drawing is done first and, after writing, cairo is told the pixels changed.
class Pixels {
public:
    explicit Pixels(cairo_surface_t* surface, bool writing = true)
        : surface(surface), writing(writing) {
        cairo_surface_flush(surface);
        data = cairo_image_surface_get_data(surface);
        stride = cairo_image_surface_get_stride(surface);
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
    }
    ~Pixels() {
        if (writing) {
            cairo_surface_mark_dirty(surface);
        }
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(data + y * stride); }
    void plot(int x, int y, uint32_t p) const {
        if (data && x >= 0 && y >= 0 && x < width && y < height) {
            row(y)[x] = p;
        }
    }
    // Fills left <= x < right, top <= y < bottom, clipped to the surface.
    void fill(Rect r, uint32_t p) const {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, width);
        r.bottom = std::min(r.bottom, height);
        if (!data) {
            return;
        }
        for (int y = r.top; y < r.bottom; ++y) {
            std::fill(row(y) + r.left, row(y) + std::max(r.left, r.right), p);
        }
    }

    cairo_surface_t* surface;
    bool writing;
    unsigned char* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

cairo_surface_t* newSurface(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// The Symbol font's bytes as Unicode characters: the Windows Symbol encoding places Greek
// letters and mathematical signs at the codes of Latin letters and punctuation.
constexpr char16_t kSymbolLow[0x7F - 0x20] = {
    // 0x20 - 0x3F
    u' ', u'!', u'\u2200', u'#', u'\u2203', u'%', u'&', u'\u220B', u'(', u')', u'\u2217', u'+',
    u',', u'\u2212', u'.', u'/', u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':',
    u';', u'<', u'=', u'>', u'?',
    // 0x40 - 0x5F
    u'\u2245', u'\u0391', u'\u0392', u'\u03A7', u'\u0394', u'\u0395', u'\u03A6', u'\u0393',
    u'\u0397', u'\u0399', u'\u03D1', u'\u039A', u'\u039B', u'\u039C', u'\u039D', u'\u039F',
    u'\u03A0', u'\u0398', u'\u03A1', u'\u03A3', u'\u03A4', u'\u03A5', u'\u03C2', u'\u03A9',
    u'\u039E', u'\u03A8', u'\u0396', u'[', u'\u2234', u']', u'\u22A5', u'_',
    // 0x60 - 0x7E
    u'\u203E', u'\u03B1', u'\u03B2', u'\u03C7', u'\u03B4', u'\u03B5', u'\u03C6', u'\u03B3',
    u'\u03B7', u'\u03B9', u'\u03D5', u'\u03BA', u'\u03BB', u'\u03BC', u'\u03BD', u'\u03BF',
    u'\u03C0', u'\u03B8', u'\u03C1', u'\u03C3', u'\u03C4', u'\u03C5', u'\u03D6', u'\u03C9',
    u'\u03BE', u'\u03C8', u'\u03B6', u'{', u'|', u'}', u'\u223C'};

constexpr char16_t kSymbolHigh[0x100 - 0xA0] = {
    // 0xA0 - 0xBF
    u'\u20AC', u'\u03D2', u'\u2032', u'\u2264', u'\u2044', u'\u221E', u'\u0192', u'\u2663',
    u'\u2666', u'\u2665', u'\u2660', u'\u2194', u'\u2190', u'\u2191', u'\u2192', u'\u2193',
    u'\u00B0', u'\u00B1', u'\u2033', u'\u2265', u'\u00D7', u'\u221D', u'\u2202', u'\u2022',
    u'\u00F7', u'\u2260', u'\u2261', u'\u2248', u'\u2026', u'\u23D0', u'\u23AF', u'\u21B5',
    // 0xC0 - 0xDF
    u'\u2135', u'\u2111', u'\u211C', u'\u2118', u'\u2297', u'\u2295', u'\u2205', u'\u2229',
    u'\u222A', u'\u2283', u'\u2287', u'\u2284', u'\u2282', u'\u2286', u'\u2208', u'\u2209',
    u'\u2220', u'\u2207', u'\u00AE', u'\u00A9', u'\u2122', u'\u220F', u'\u221A', u'\u22C5',
    u'\u00AC', u'\u2227', u'\u2228', u'\u21D4', u'\u21D0', u'\u21D1', u'\u21D2', u'\u21D3',
    // 0xE0 - 0xFF
    u'\u25CA', u'\u2329', u'\u00AE', u'\u00A9', u'\u2122', u'\u2211', u'\u239B', u'\u239C',
    u'\u239D', u'\u23A1', u'\u23A2', u'\u23A3', u'\u23A7', u'\u23A8', u'\u23A9', u'\u23AA', u' ',
    u'\u232A', u'\u222B', u'\u2320', u'\u23AE', u'\u2321', u'\u239E', u'\u239F', u'\u23A0',
    u'\u23A4', u'\u23A5', u'\u23A6', u'\u23AB', u'\u23AC', u'\u23AD', u' '};

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string symbolText(const char* bytes) {
    std::string out;
    for (const char* p = bytes; *p; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b < 0x7F) {
            appendUtf8(out, kSymbolLow[b - 0x20]);
        } else if (b >= 0xA0) {
            appendUtf8(out, kSymbolHigh[b - 0xA0]);
        }
    }
    return out;
}

// cairo refuses a whole string for one malformed sequence (and stays in error): each byte
// that does not begin a well-formed character becomes U+FFFD.
std::string wellFormed(const char* text) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char b = *p;
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        uint32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        const bool overlong =
            (length == 2 && c < 0x80) || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
        if (length == 0 || overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            appendUtf8(out, 0xFFFD);
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
        p += length;
    }
    return out;
}

bool isSymbol(const platform::Font& font) {
    return font.face && std::strcmp(font.face, "Symbol") == 0;
}

// Sets `font` on `cr`. GDI's negative font height is the em size in pixels, which is what
// cairo's font size is; metrics are hinted to whole pixels, as GDI's are.
void selectFont(cairo_t* cr, const platform::Font& font) {
    cairo_select_font_face(cr, isSymbol(font) ? "Liberation Serif" : "Liberation Sans",
                           font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, std::max(1, font.height));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

std::string shownText(const char* text, const platform::Font& font) {
    return isSymbol(font) ? symbolText(text) : wellFormed(text);
}

} // namespace

namespace x11 {

int textWidth(const char* text, const platform::Font& font) {
    if (!text || !*text) {
        return 0;
    }
    cairo_surface_t* scratch = newSurface(1, 1);
    if (!scratch) {
        return 0;
    }
    cairo_t* cr = cairo_create(scratch);
    selectFont(cr, font);
    const std::string shown = shownText(text, font);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, shown.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return static_cast<int>(std::lround(extents.x_advance));
}

} // namespace x11

namespace platform {

Image::Image(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

Image::~Image() {
    if (self && self->surface) {
        cairo_surface_destroy(self->surface);
    }
}

std::unique_ptr<Image> Image::fromResource(int resourceId) {
    const resources::Blob blob = resources::bitmapResource(resourceId);
    const DecodedBitmap bmp = decodeBmp(blob.data, blob.size);
    if (bmp.width <= 0 || bmp.height <= 0) {
        return nullptr;
    }
    std::unique_ptr<Image> image = blank(bmp.width, bmp.height);
    if (!image) {
        return nullptr;
    }
    const Pixels pixels(image->self->surface);
    for (int y = 0; y < bmp.height; ++y) {
        uint32_t* row = pixels.row(y);
        for (int x = 0; x < bmp.width; ++x) {
            row[x] = packed(bmp.pixels[static_cast<size_t>(y) * bmp.width + x]);
        }
    }
    return image;
}

std::unique_ptr<Image> Image::blank(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    std::unique_ptr<Image> image(new Image(std::make_unique<Impl>())); // before the surface
    image->self->surface = newSurface(width, height);
    if (!image->self->surface) {
        return nullptr;
    }
    image->self->width = width;
    image->self->height = height;
    Pixels(image->self->surface).fill({0, 0, width, height}, 0xFFFFFF);
    return image;
}

int Image::width() const {
    return self->width;
}
int Image::height() const {
    return self->height;
}
void* Image::nativeHandle() const {
    return self->surface;
}

Colour Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return {};
    }
    const Pixels pixels(self->surface, false);
    return unpacked(pixels.row(y)[x]);
}

Canvas::Canvas(Image& target) : self(std::make_unique<Impl>()) {
    self->target = cairo_surface_reference(target.impl().surface);
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

Canvas::~Canvas() {
    if (self->window) {
        self->window->present();
    }
    if (self->target) {
        cairo_surface_destroy(self->target);
    }
}

void Canvas::setLineColour(Colour colour) {
    self->pen = colour;
}

void Canvas::moveTo(int x, int y) {
    self->penX = x;
    self->penY = y;
}

void Canvas::lineTo(int x, int y) {
    if (!self->target) {
        return;
    }
    {
        const Pixels pixels(self->target);
        const uint32_t p = packed(self->pen);
        walkLine(self->penX, self->penY, x, y, [&](int px, int py) { pixels.plot(px, py, p); });
    }
    if (self->window) {
        self->window->markDrawn({std::min(self->penX, x), std::min(self->penY, y),
                                 std::max(self->penX, x) + 1, std::max(self->penY, y) + 1});
    }
    self->penX = x;
    self->penY = y;
}

void Canvas::fillRect(const Rect& area, Colour colour) {
    if (!self->target) {
        return;
    }
    Pixels(self->target).fill(area, packed(colour));
    if (self->window) {
        self->window->markDrawn(area);
    }
}

void Canvas::frameRect(const Rect& area, Colour colour) {
    if (!self->target || area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    {
        const Pixels pixels(self->target);
        const uint32_t p = packed(colour);
        pixels.fill({area.left, area.top, area.right, area.top + 1}, p);
        pixels.fill({area.left, area.bottom - 1, area.right, area.bottom}, p);
        pixels.fill({area.left, area.top, area.left + 1, area.bottom}, p);
        pixels.fill({area.right - 1, area.top, area.right, area.bottom}, p);
    }
    if (self->window) {
        self->window->markDrawn(area);
    }
}

void Canvas::drawText(const char* text, const Rect& area, const Font& font, Colour colour,
                      TextAlign align, bool opaque, Colour background) {
    if (!self->target || !text) {
        return;
    }
    if (opaque) {
        fillRect(area, background);
    }
    const std::string shown = shownText(text, font);
    if (shown.empty()) {
        return;
    }
    cairo_surface_flush(self->target);
    cairo_t* cr = cairo_create(self->target);
    selectFont(cr, font);
    cairo_font_extents_t cell{};
    cairo_font_extents(cr, &cell);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, shown.c_str(), &extents);
    const int width = static_cast<int>(std::lround(extents.x_advance));
    const int ascent = static_cast<int>(std::lround(cell.ascent));
    const int cellHeight = ascent + static_cast<int>(std::lround(cell.descent));
    // DrawText's placement: the cell centred by integer halves, the text at the left edge,
    // centred by integer halves or against the right edge.
    int x = area.left;
    if (align == TextAlign::kCentre) {
        x = area.left + (area.right - area.left - width) / 2;
    } else if (align == TextAlign::kRight) {
        x = area.right - width;
    }
    const int top = area.top + (area.bottom - area.top - cellHeight) / 2;
    const int baseline = top + ascent;
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, shown.c_str());
    cairo_destroy(cr);
    cairo_surface_mark_dirty(self->target);
    if (font.underline) {
        // Arial's underline: about a tenth of the size below the baseline, 7 % thick.
        const int below = std::max(1, static_cast<int>(std::lround(font.height * 0.106)));
        const int thickness = std::max(1, static_cast<int>(std::lround(font.height * 0.073)));
        Pixels(self->target)
            .fill({x, baseline + below, x + width, baseline + below + thickness}, packed(colour));
    }
    if (self->window) {
        self->window->markDrawn({std::min(x, area.left), std::min(top, area.top),
                                 std::max(x + width, area.right) + 2,
                                 std::max(top + cellHeight, area.bottom) + 2});
    }
}

void Canvas::blit(const Image& source, int sourceX, int sourceY, const Rect& target, RasterOp op) {
    if (!self->target) {
        return;
    }
    // Clip to the source, then to the target surface.
    Rect area = target;
    if (!clipToSource(area, sourceX, sourceY, source.width(), source.height())) {
        return;
    }
    int left = area.left;
    int top = area.top;
    int right = area.right;
    int bottom = area.bottom;
    {
        const Pixels to(self->target);
        if (left < 0) {
            sourceX -= left;
            left = 0;
        }
        if (top < 0) {
            sourceY -= top;
            top = 0;
        }
        right = std::min(right, to.width);
        bottom = std::min(bottom, to.height);
        if (right <= left || bottom <= top || !to.data) {
            return;
        }
        const Pixels from(source.impl().surface, false);
        for (int y = top; y < bottom; ++y) {
            const uint32_t* in = from.row(sourceY + (y - top)) + sourceX;
            uint32_t* out = to.row(y) + left;
            if (op == RasterOp::kAnd) {
                for (int i = 0; i < right - left; ++i) {
                    out[i] &= in[i];
                }
            } else {
                std::memcpy(out, in, static_cast<size_t>(right - left) * sizeof(uint32_t));
            }
        }
    }
    if (self->window) {
        self->window->markDrawn({left, top, right, bottom});
    }
}

} // namespace platform
