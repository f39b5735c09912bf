// The cairo canvas against GDI's results: lines without their end points, rectangles with
// exclusive right and bottom edges, AND copies per channel, the artwork decoded in place,
// and texts at GDI's character heights, placements and styles, the Symbol font's bytes
// included. No display is needed: canvases draw into images.
#include <gtest/gtest.h>

#include "platform/BmpFile.h"
#include "platform/Graphics.h"
#include "resources/EmbeddedBitmaps.h"

#include <string>

namespace {

using platform::Canvas;
using platform::Colour;
using platform::Font;
using platform::Image;
using platform::Rect;
using platform::TextAlign;

constexpr Colour kWhite{255, 255, 255};
constexpr Colour kInk{0, 0, 0};

// The pixels of `image` as rows of '#' (not white) and '.' (white).
std::string picture(const Image& image, const Rect& area) {
    std::string rows;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            rows += image.pixel(x, y) == kWhite ? '.' : '#';
        }
        rows += '\n';
    }
    return rows;
}

struct Ink {
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1; // inclusive
    int bottom = -1;
    int count = 0;
};

// The pixels at least half dark (the edges of letters are shades of grey).
Ink inkOf(const Image& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y).red < 128) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
        }
    }
    return ink;
}

std::unique_ptr<Image> text(const char* s, Font font, TextAlign align = TextAlign::kCentre,
                            Rect area = {0, 0, 120, 30}) {
    std::unique_ptr<Image> image = Image::blank(120, 30);
    Canvas canvas(*image);
    canvas.drawText(s, area, font, kInk, align, false, kWhite);
    return image;
}

TEST(X11Graphics, LinesAndRectanglesSetGdisPixels) {
    std::unique_ptr<Image> image = Image::blank(8, 6);
    ASSERT_NE(image, nullptr);
    {
        Canvas canvas(*image);
        canvas.setLineColour(kInk);
        canvas.moveTo(0, 0);
        canvas.lineTo(4, 0); // (4, 0) is left out and becomes the current point
        canvas.lineTo(4, 3);
        canvas.moveTo(0, 5);
        canvas.lineTo(3, 2); // a diagonal, its end left out
        canvas.frameRect({5, 1, 8, 5}, kInk);
        canvas.fillRect({6, 2, 7, 4}, Colour{1, 2, 3});
        canvas.fillRect({2, 2, 2, 5}, kInk); // empty
    }
    EXPECT_EQ(picture(*image, {0, 0, 8, 6}), "#####...\n"
                                             "....####\n"
                                             "....####\n"
                                             "..#..###\n"
                                             ".#...###\n"
                                             "#.......\n");
    EXPECT_EQ(image->pixel(6, 2), (Colour{1, 2, 3}));
    EXPECT_EQ(image->pixel(4, 3), kWhite);
    EXPECT_EQ(image->pixel(-1, 0), (Colour{})); // outside: black
}

TEST(X11Graphics, CopiesAndAndsPerChannelClippedToBoth) {
    std::unique_ptr<Image> source = Image::blank(4, 4);
    std::unique_ptr<Image> target = Image::blank(6, 6);
    {
        Canvas canvas(*source);
        canvas.fillRect({0, 0, 4, 4}, Colour{0xF0, 0x0F, 0x3C});
        canvas.fillRect({0, 0, 1, 1}, Colour{0x12, 0x34, 0x56});
    }
    {
        Canvas canvas(*target);
        canvas.fillRect({0, 0, 6, 6}, Colour{0xAA, 0xAA, 0xAA});
        canvas.blit(*source, 0, 0, {-2, -2, 2, 2}, platform::RasterOp::kCopy);
        canvas.blit(*source, 0, 0, {4, 4, 10, 10}, platform::RasterOp::kAnd);
    }
    EXPECT_EQ(target->pixel(0, 0), (Colour{0xF0, 0x0F, 0x3C})); // source (2, 2)
    EXPECT_EQ(target->pixel(2, 2), (Colour{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(target->pixel(4, 4), (Colour{0x12 & 0xAA, 0x34 & 0xAA, 0x56 & 0xAA}));
    EXPECT_EQ(target->pixel(5, 5), (Colour{0xF0 & 0xAA, 0x0F & 0xAA, 0x3C & 0xAA}));
    EXPECT_EQ(target->pixel(3, 4), (Colour{0xAA, 0xAA, 0xAA}));
}

TEST(X11Graphics, ArtworkLoadsAsDecoded) {
    for (int id : {128, 129, 130, 131, 132, 140}) {
        const resources::Blob blob = resources::bitmapResource(id);
        const platform::DecodedBitmap bmp = platform::decodeBmp(blob.data, blob.size);
        std::unique_ptr<Image> image = Image::fromResource(id);
        ASSERT_NE(image, nullptr) << id;
        ASSERT_EQ(image->width(), bmp.width);
        ASSERT_EQ(image->height(), bmp.height);
        for (int y = 0; y < bmp.height; y += 3) {
            for (int x = 0; x < bmp.width; x += 3) {
                ASSERT_EQ(image->pixel(x, y), bmp.pixels[static_cast<size_t>(y) * bmp.width + x])
                    << id << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(Image::fromResource(127), nullptr);
    EXPECT_EQ(Image::blank(0, 5), nullptr);
}

TEST(X11Graphics, TextsAtGdisHeightsAndPlaces) {
    // Arial's capitals are 0.688 of the em; GDI's font height is the em (a negative
    // CreateFont height), so a 27-pixel H stands 19 pixels tall (give or take the hinting's
    // pixel), where a font sized by its cell would be 2 pixels shorter.
    for (auto [height, cap] :
         {std::pair{9, 6}, std::pair{12, 8}, std::pair{18, 12}, std::pair{27, 19}}) {
        const Ink ink = inkOf(*text("H", Font{"Arial", height}));
        EXPECT_NEAR(ink.bottom - ink.top + 1, cap, 1) << height;
    }
    // DrawText's vertical centring: the cell (ascent 11 + descent 3 at 12 pixels) is centred
    // in the 30 rows by integer halves, which puts the baseline at row 8 + 11.
    EXPECT_EQ(inkOf(*text("H", Font{"Arial", 12})).bottom, 18);

    const Ink left = inkOf(*text("Hi", Font{"Arial", 12}, TextAlign::kLeft, {10, 0, 110, 30}));
    const Ink right = inkOf(*text("Hi", Font{"Arial", 12}, TextAlign::kRight, {10, 0, 110, 30}));
    const Ink centre = inkOf(*text("Hi", Font{"Arial", 12}, TextAlign::kCentre, {10, 0, 110, 30}));
    EXPECT_NEAR(left.left, 11, 1);
    EXPECT_NEAR(right.right, 108, 1);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 60, 1.5);

    const Ink plain = inkOf(*text("Guide", Font{"Arial", 12}));
    const Ink bold = inkOf(*text("Guide", Font{"Arial", 12, true}));
    EXPECT_GT(bold.count, plain.count * 5 / 4);
    // The underline runs the text's width just below the baseline.
    std::unique_ptr<Image> underlined = text("Guide", Font{"Arial", 12, false, false, true});
    const Ink under = inkOf(*underlined);
    EXPECT_GT(under.bottom, plain.bottom);
    EXPECT_LE(under.bottom, plain.bottom + 2);
    int run = 0;
    for (int x = 0; x < 120; ++x) {
        run += underlined->pixel(x, under.bottom) != kWhite;
    }
    EXPECT_GE(run, plain.right - plain.left);
    // Italic leans: the top of an I sits right of its foot.
    std::unique_ptr<Image> italic = text("I", Font{"Arial", 18, false, true});
    const Ink leaning = inkOf(*italic);
    int topX = 0;
    int footX = 0;
    for (int x = 0; x < 120; ++x) {
        topX = italic->pixel(x, leaning.top) != kWhite ? x : topX;
        footX = italic->pixel(x, leaning.bottom) != kWhite ? x : footX;
    }
    EXPECT_GT(topX, footX);
}

TEST(X11Graphics, SymbolBytesAndBrokenTexts) {
    // In the Symbol font the byte of "a" is alpha, and 0xB3 is the greater-or-equal sign.
    const std::string latin = picture(*text("a", Font{"Arial", 13}), {0, 0, 120, 30});
    const std::string alpha = picture(*text("a", Font{"Symbol", 13}), {0, 0, 120, 30});
    EXPECT_NE(latin, alpha);
    EXPECT_GT(inkOf(*text("\xB3", Font{"Symbol", 13})).count, 5);
    // A malformed byte shows as a replacement character and the rest of the text still shows.
    EXPECT_GT(inkOf(*text("\xFFH", Font{"Arial", 12})).count,
              inkOf(*text("H", Font{"Arial", 12})).count);
}

} // namespace
