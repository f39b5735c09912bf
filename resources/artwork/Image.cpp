/*
 * Implements the real-valued canvas. Every painting call goes through set or blend, which clip to
 * the image, and brush grain comes from an integer hash, so one seed always gives the same
 * pattern. encodeBmp is the only place channels become bytes: it reads pixel(), which clamps and
 * rounds, and writes the rows bottom-up with padding.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

namespace artwork {

namespace {

// A well-mixed 32-bit hash, so that the grain has no visible pattern.
uint32_t hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// A pseudo-random number from -1 to 1 for the pair (a, b).
double noise(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = hash(a * 0x9e3779b9U ^ hash(b + seed * 0x85ebca6bU));
    // Only the hash's low 16 bits are used: 0 maps to -1 and 65535 to 1, so any inputs give a
    // value from -1 to 1.
    return static_cast<double>(h & 0xffffU) / 32767.5 - 1.0;
}

uint8_t toByte(double v) {
    // Brushing and lifting can push channels below 0 or above 255, so values are clamped and then
    // rounded half up; 127.5 becomes 128.
    if (v <= 0.0)
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<uint8_t>(v + 0.5);
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffffU);
    put16(out, v >> 16);
}

} // namespace

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour lift(Colour c, double amount) {
    return {c.r + amount, c.g + amount, c.b + amount};
}

Colour scaled(Colour c, double factor) {
    return {c.r * factor, c.g * factor, c.b * factor};
}

double facingLight(double dx, double dy) {
    // Light direction (-0.6, -0.8): from the upper left, mostly from above.
    double f = -(0.6 * dx + 0.8 * dy);
    return std::max(-1.0, std::min(1.0, f));
}

Image::Image(int width, int height, Colour fill)
    : w(width), h(height), pixels(static_cast<size_t>(width) * height, fill) {}

Colour Image::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return kBlack;
    return pixels[static_cast<size_t>(y) * w + x];
}

void Image::set(int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    pixels[static_cast<size_t>(y) * w + x] = c;
}

void Image::blend(int x, int y, Colour c, double alpha) {
    set(x, y, mix(get(x, y), c, alpha));
}

void Image::fill(Rect r, Colour c) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            set(x, y, c);
}

void Image::fillVertical(Rect r, Colour top, Colour bottom) {
    // Dividing by the height minus one puts `bottom` exactly on the last row: a 5-row rect gets t
    // = 0, 0.25, 0.5, 0.75, 1. The max stops a 1-row rect from dividing by zero; that row gets
    // `top` alone.
    int span = std::max(1, r.height() - 1);
    for (int y = r.top; y < r.bottom; ++y) {
        Colour c = mix(top, bottom, static_cast<double>(y - r.top) / span);
        for (int x = r.left; x < r.right; ++x)
            set(x, y, c);
    }
}

void Image::bevel(Rect r, Colour light, Colour dark, double alpha) {
    for (int x = r.left; x < r.right; ++x) {
        blend(x, r.top, light, alpha);
        blend(x, r.bottom - 1, dark, alpha);
    }
    // The sides skip the first and last rows, so corners already blended by the row loop are not
    // blended a second time.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        blend(r.left, y, light, alpha);
        blend(r.right - 1, y, dark, alpha);
    }
}

void Image::brush(Rect r, double amplitude, uint32_t seed) {
    for (int y = r.top; y < r.bottom; ++y) {
        double streak = noise(static_cast<uint32_t>(y), 0, seed);
        // Each row breaks into strokes of a length of its own.
        int stroke = 9 + static_cast<int>(hash(static_cast<uint32_t>(y) + seed) % 23);
        for (int x = r.left; x < r.right; ++x) {
            // Columns are grouped by x / stroke, so each run of 9 to 31 pixels shares one value;
            // streak, piece and grain use different seeds so they take different hash inputs.
            double piece =
                noise(static_cast<uint32_t>(y), static_cast<uint32_t>(x / stroke + 1), seed + 1);
            double grain = noise(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 2);
            double v = amplitude * (0.5 * streak + 0.3 * piece + 0.2 * grain);
            set(x, y, lift(get(x, y), v));
        }
    }
}

void Image::dropShadow(Rect r, int dx, int dy, double spread, double strength) {
    Rect s{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // The spread rounded down plus one covers every pixel closer than `spread` to the moved
    // rectangle; a spread of 5.0 scans 6 pixels around it.
    int reach = static_cast<int>(spread) + 1;
    for (int y = s.top - reach; y < s.bottom + reach; ++y) {
        for (int x = s.left - reach; x < s.right + reach; ++x) {
            // Distance from the pixel's centre to the moved rectangle.
            double ox = std::max({s.left - (x + 0.5), 0.0, (x + 0.5) - s.right});
            double oy = std::max({s.top - (y + 0.5), 0.0, (y + 0.5) - s.bottom});
            double d = std::sqrt(ox * ox + oy * oy);
            if (d >= spread)
                continue;
            double a = strength * (1.0 - d / spread);
            // Squaring makes the fade ease out: with strength 0.6, a pixel halfway through the
            // spread gets a = 0.3 and alpha 0.09.
            blend(x, y, kBlack, a * a);
        }
    }
}

Rgb8 Image::pixel(int x, int y) const {
    Colour c = get(x, y);
    return {toByte(c.r), toByte(c.g), toByte(c.b)};
}

std::vector<uint8_t> encodeBmp(const Image& image) {
    // Each row takes three bytes per pixel, rounded up to a multiple of four: 554 pixels give 1662
    // bytes, padded to 1664.
    const uint32_t stride = (static_cast<uint32_t>(image.width()) * 3 + 3) & ~3U;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(image.height());
    const uint32_t headerBytes = 14 + 40;
    std::vector<uint8_t> out;
    out.reserve(headerBytes + pixelBytes);
    // File header.
    out.push_back('B');
    out.push_back('M');
    put32(out, headerBytes + pixelBytes);
    put32(out, 0);
    put32(out, headerBytes);
    // Info header: positive height means bottom-up rows; no compression; 72 dots per inch.
    put32(out, 40);
    put32(out, static_cast<uint32_t>(image.width()));
    put32(out, static_cast<uint32_t>(image.height()));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // Rows go out last first because the positive height marks the file as bottom-up; each pixel's
    // bytes go blue, green, red.
    for (int y = image.height() - 1; y >= 0; --y) {
        size_t rowStart = out.size();
        for (int x = 0; x < image.width(); ++x) {
            Rgb8 p = image.pixel(x, y);
            out.push_back(p.b);
            out.push_back(p.g);
            out.push_back(p.r);
        }
        out.resize(rowStart + stride, 0);
    }
    return out;
}

} // namespace artwork
