// The canvas the artwork is painted on: an RGB image with channels kept as real numbers
// while painting, so that gradients, shadows and anti-aliased edges blend without banding,
// and rounded to bytes only when the picture is written out.
//
// Every operation uses only +, -, *, / and sqrt, which IEEE arithmetic rounds the same way
// on every machine, so a picture comes out byte for byte the same wherever it is drawn.
// Single-threaded: the generator draws one picture at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace artwork {

struct Colour {
    double r;
    double g;
    double b;
};

constexpr Colour grey(double level) {
    return {level, level, level};
}
constexpr Colour kBlack{0.0, 0.0, 0.0};
constexpr Colour kWhite{255.0, 255.0, 255.0};

// a at t = 0, b at t = 1.
Colour mix(Colour a, Colour b, double t);
// Adds `amount` to every channel.
Colour lift(Colour c, double amount);
Colour scaled(Colour c, double factor);

// Pixels from (left, top) up to but not including (right, bottom).
struct Rect {
    int left;
    int top;
    int right;
    int bottom;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The rectangle of pixels (x, y) to (x + w, y + h) inclusive: the area a control of width w
// and height h covers together with the border lines drawn on its right and bottom edges.
constexpr Rect withBorder(int x, int y, int w, int h) {
    return {x, y, x + w + 1, y + h + 1};
}

struct Rgb8 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

class Image {
public:
    Image(int width, int height, Colour fill);

    int width() const { return w; }
    int height() const { return h; }

    // Reads and writes outside the image are ignored (reads give black).
    Colour get(int x, int y) const;
    void set(int x, int y, Colour c);
    // Covers the pixel with `c` at opacity `alpha` (0-1).
    void blend(int x, int y, Colour c, double alpha);

    void fill(Rect r, Colour c);
    // A linear gradient from `top` on the first row to `bottom` on the last.
    void fillVertical(Rect r, Colour top, Colour bottom);
    // One-pixel frame just inside r: top and left edges in `light`, bottom and right in `dark`,
    // each at opacity `alpha`.
    void bevel(Rect r, Colour light, Colour dark, double alpha = 1.0);
    // Brushed-metal grain: adds a small lightness variation (at most +-amplitude) that runs in
    // horizontal streaks. `seed` keeps neighbouring surfaces from sharing one pattern.
    void brush(Rect r, double amplitude, uint32_t seed);
    // A soft shadow of r, moved by (dx, dy), fading out over `spread` pixels.
    void dropShadow(Rect r, int dx, int dy, double spread, double strength);

    // The picture rounded to bytes, row by row from the top.
    Rgb8 pixel(int x, int y) const;

private:
    int w;
    int h;
    std::vector<Colour> pixels;
};

// Paints a disc of radius `radius` centred at (cx, cy), in image coordinates where pixel
// (x, y) covers [x, x + 1) x [y, y + 1). `shade(dx, dy)` gives the colour at an offset
// from the centre divided by the radius (so -1 to 1 across the disc). Edge pixels are
// blended by how much of them the disc covers (4 x 4 samples).
template <typename Shade>
void paintDisc(Image& image, double cx, double cy, double radius, Shade shade) {
    constexpr int kSamples = 4;
    const int left = static_cast<int>(cx - radius) - 1;
    const int right = static_cast<int>(cx + radius) + 1;
    const int top = static_cast<int>(cy - radius) - 1;
    const int bottom = static_cast<int>(cy + radius) + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    double dx = x + (sx + 0.5) / kSamples - cx;
                    double dy = y + (sy + 0.5) / kSamples - cy;
                    if (dx * dx + dy * dy <= radius * radius)
                        ++inside;
                }
            }
            if (inside == 0)
                continue;
            double dx = (x + 0.5 - cx) / radius;
            double dy = (y + 0.5 - cy) / radius;
            image.blend(x, y, shade(dx, dy), static_cast<double>(inside) / (kSamples * kSamples));
        }
    }
}

// How much a surface at unit offset (dx, dy) from a dome's centre faces the light, which
// comes from the upper left: 1 at the lit edge, -1 at the far edge.
double facingLight(double dx, double dy);

// A 24-bit uncompressed Windows bitmap file of the image (bottom-up rows, each padded to
// four bytes).
std::vector<uint8_t> encodeBmp(const Image& image);

} // namespace artwork
