// The editor's bitmaps: that the committed files are what the drawing program makes, that
// they are the plain BMPs the platform layers load, that both embeddings carry them under
// the right numbers, and that their content keeps the rules the editor relies on: the
// switch's and handle's colours, the piano's sections lining up with their slices, and a
// background on which every control's text can be read.
#include "Artwork.h"
#include "EmbeddedBitmaps.h"
#include "engine/PanelGroup.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using groups::ParamDescriptor;

const std::string kResourceDir = ZABRIN_RESOURCE_DIR;

// An unopenable path gives an empty vector, not an exception. Callers test for emptiness to report
// a missing file.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> committed(const artwork::BitmapFile& f) {
    return readFile(kResourceDir + "/" + f.file);
}

// Throws for an id that is not in the table, so a wrong id stops the test instead of reading some
// other file.
const artwork::BitmapFile& fileOf(int id) {
    for (const artwork::BitmapFile& f : artwork::kBitmapFiles)
        if (f.id == id)
            return f;
    throw std::out_of_range("no bitmap " + std::to_string(id));
}

// Reads a little-endian field, starting from its highest byte. For example, the bytes 36 00 00 00
// at offset 10 give 54. at() throws past the end.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b.at(at + i);
    return v;
}

struct Pixel {
    int r, g, b;
    // Integer weights out of 1000. Pure white gives 255, and pure red (255, 0, 0) gives 76. A
    // result of 255 therefore requires all three channels to be 255.
    int luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
    bool isGrey() const { return r == g && g == b; }
};

// A decoder of our own for the 24-bit bottom-up files, independent of the writer.
class Picture {
public:
    // Width, height and pixel offset come from header offsets 18, 22 and 10. Rows are padded to a
    // multiple of 4 bytes, so a width of 5 gives 15 bytes, rounded up to a stride of 16.
    explicit Picture(const std::vector<uint8_t>& file)
        : bytes(file), width(static_cast<int>(le(file, 18, 4))),
          height(static_cast<int>(le(file, 22, 4))), stride((width * 3 + 3) & ~3),
          offset(le(file, 10, 4)) {}

    // Stored rows run bottom-up, so row y is read from the end, and each pixel is stored as blue,
    // green, red.
    Pixel at(int x, int y) const {
        size_t p = offset + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
        return {bytes.at(p + 2), bytes.at(p + 1), bytes.at(p)};
    }
    // Mean lightness of the pixels from (left, top) up to (right, bottom), exclusive.
    double meanLuma(int left, int top, int right, int bottom) const {
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                sum += at(x, y).luma();
        return sum / ((right - left) * (bottom - top));
    }

    std::vector<uint8_t> bytes;
    int width;
    int height;
    int stride;
    uint32_t offset;
};

Picture committedPicture(int id) {
    return Picture(committed(fileOf(id)));
}

// Compares each committed file with what the drawing code produces. On a mismatch it reports the
// first differing byte.
TEST(ArtworkFiles, CommittedBitmapsAreWhatTheProgramDraws) {
    for (const artwork::BitmapFile& f : artwork::kBitmapFiles) {
        SCOPED_TRACE(f.file);
        std::vector<uint8_t> drawn = artwork::bitmapFile(f.id);
        std::vector<uint8_t> file = committed(f);
        ASSERT_FALSE(file.empty()) << "missing resources/" << f.file;
        size_t differ = 0;
        // After this loop, differ is the length of the common prefix. Equal sizes plus a prefix
        // covering everything means the two are identical.
        while (differ < drawn.size() && differ < file.size() && drawn[differ] == file[differ])
            ++differ;
        EXPECT_TRUE(drawn.size() == file.size() && differ == drawn.size())
            << "the program draws " << drawn.size() << " bytes, resources/" << f.file << " has "
            << file.size() << ", first difference at byte " << differ
            << ": build the zabrin_artwork target and copy its bitmaps to resources/";
    }
    // 127 is not the id of any bitmap, so drawing it gives nothing.
    EXPECT_TRUE(artwork::bitmapFile(127).empty());
}

TEST(ArtworkFiles, AreUncompressed24BitBottomUpBitmapsOfTheirSizes) {
    for (const artwork::BitmapFile& f : artwork::kBitmapFiles) {
        SCOPED_TRACE(f.file);
        std::vector<uint8_t> b = committed(f);
        // 54 bytes is the 14-byte file header plus the 40-byte info header.
        ASSERT_GE(b.size(), 54u);
        const uint32_t stride = (f.width * 3 + 3) & ~3;
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le(b, 2, 4), b.size());
        EXPECT_EQ(le(b, 10, 4), 54u);               // pixels right after the two headers
        EXPECT_EQ(le(b, 14, 4), 40u);               // BITMAPINFOHEADER
        EXPECT_EQ(le(b, 18, 4), uint32_t(f.width)); // positive height: bottom-up rows
        EXPECT_EQ(le(b, 22, 4), uint32_t(f.height));
        EXPECT_EQ(le(b, 26, 2), 1u);  // planes
        EXPECT_EQ(le(b, 28, 2), 24u); // bits per pixel
        EXPECT_EQ(le(b, 30, 4), 0u);  // BI_RGB, uncompressed
        EXPECT_EQ(b.size(), 54 + stride * f.height);
        // Every byte between the pixel data and the stride must be zero.
        for (int row = 0; row < f.height; ++row)
            for (uint32_t pad = f.width * 3; pad < stride; ++pad)
                ASSERT_EQ(b[54 + row * stride + pad], 0) << "row padding, row " << row;
    }
}

TEST(ResourceScript, NamesEachBitmapWithItsFile) {
    std::ifstream in(kResourceDir + "/zabrin.rc");
    std::map<int, std::string> named;
    // Matches lines such as 128 BITMAP "name.bmp". A second line with the same id fails the
    // emplace below.
    const std::regex line(R"re(^\s*(\d+)\s+BITMAP\s+"([^"]+)"\s*$)re");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            EXPECT_TRUE(named.emplace(std::stoi(m[1]), m[2]).second) << "twice: " << m[1];
        }
    }
    std::map<int, std::string> expected;
    for (const artwork::BitmapFile& f : artwork::kBitmapFiles)
        expected.emplace(f.id, f.file);
    // Map equality also fails on an id the script lacks or one it names beyond the table.
    EXPECT_EQ(named, expected);
}

TEST(EmbeddedBitmaps, HoldTheCommittedFilesAndNothingElse) {
    for (const artwork::BitmapFile& f : artwork::kBitmapFiles) {
        SCOPED_TRACE(f.file);
        resources::Blob blob = resources::bitmapResource(f.id);
        ASSERT_NE(blob.data, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(blob.data, blob.data + blob.size), committed(f));
    }
    // Ids near and around the real ones must all give a null blob of size 0.
    for (int id : {-1, 0, 1, 127, 133, 139, 141, 256, 1128}) {
        resources::Blob blob = resources::bitmapResource(id);
        EXPECT_EQ(blob.data, nullptr) << id;
        EXPECT_EQ(blob.size, 0u) << id;
    }
}

// Every pixel of bitmap 129 must have luma 255, which means pure white. Bitmap 130 is 5 by 5: its
// four corners are white and the rest is grey between 41 and 71.
TEST(SmallBitmaps, KnobFaceIsAllWhiteAndHandleADarkDotOnWhiteCorners) {
    Picture face = committedPicture(129);
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x)
            ASSERT_EQ(face.at(x, y).luma(), 255) << x << "," << y;

    Picture handle = committedPicture(130);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            Pixel p = handle.at(x, y);
            bool corner = (x == 0 || x == 4) && (y == 0 || y == 4);
            EXPECT_TRUE(p.isGrey()) << x << "," << y;
            if (corner) {
                EXPECT_EQ(p.r, 255) << x << "," << y;
            } else {
                EXPECT_GE(p.r, 41) << x << "," << y;
                EXPECT_LE(p.r, 71) << x << "," << y;
            }
        }
    }
}

// Bitmap 140 stacks two 12 by 7 states. Rows 0 to 6 hold the off state, with a lamp of red 128.
// Rows 7 to 13 hold the on state, with red 255. Each state sits inside a one-pixel grey rim.
TEST(SmallBitmaps, SwitchIsDarkRedOffAboveRedOnEachInAGreyRim) {
    Picture sw = committedPicture(140);
    const Pixel lamps[2] = {{128, 0, 0}, {255, 0, 0}};
    for (int state = 0; state < 2; ++state) {
        const int top = 7 * state;
        for (int y = top; y < top + 7; ++y) {
            for (int x = 0; x < 12; ++x) {
                Pixel p = sw.at(x, y);
                bool rim = x == 0 || x == 11 || y == top || y == top + 6;
                if (rim) {
                    EXPECT_TRUE(p.isGrey() && p.r >= 64 && p.r <= 224) << x << "," << y;
                } else {
                    EXPECT_TRUE(p.r == lamps[state].r && p.g == 0 && p.b == 0)
                        << x << "," << y << " is " << p.r << "," << p.g << "," << p.b;
                }
            }
        }
    }
}

// The piano's sections, as the piano lays out one octave at the origin.
struct PianoKeyBitmaps : ::testing::Test {
    // Lays out one octave at the origin, so descriptor positions map directly to pixel columns in
    // the bitmaps.
    PianoKeyBitmaps() { piano.layout(0, 0); }
    groups::PianoGroup piano;
    // Bitmap 131 holds the upper sections and 132 the lower ones. Each holds the released state in
    // rows 0 to h-1 and the pressed state in rows h to 2h-1.
    Picture top = committedPicture(131);
    Picture bottom = committedPicture(132);
};

TEST_F(PianoKeyBitmaps, EachSectionsSliceShowsItsKeyReleasedAndPressed) {
    // True if any pixel of the released slice differs in luma from the pixel h rows below it, in
    // the pressed slice.
    auto sliceDiffers = [](const Picture& p, int left, int right, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = left; x < right; ++x)
                if (p.at(x, y).luma() != p.at(x, y + h).luma())
                    return true;
        return false;
    };
    // Goes through the upper sections of the 12 pitch classes. A negative white position marks a
    // black key.
    for (int k = 0; k < 12; ++k) {
        const ParamDescriptor& d = piano.descriptor(k);
        SCOPED_TRACE(d.name);
        const int left = d.x, right = d.x + d.width, h = d.height;
        bool black = groups::PianoGroup::whitePosition(k) < 0;
        double released = top.meanLuma(left, 0, right, h);
        double pressed = top.meanLuma(left, h, right, 2 * h);
        if (black) {
            EXPECT_LT(released, 70);
            EXPECT_LT(pressed, 100);
        } else {
            EXPECT_GT(released, 200);
            EXPECT_GT(pressed, 160);
        }
        EXPECT_TRUE(sliceDiffers(top, left, right, h));
    }
    // Goes through the seven lower sections, which belong only to the white keys.
    for (int w = 0; w < 7; ++w) {
        const ParamDescriptor& d = piano.descriptor(groups::PianoGroup::kLowerFirst + w);
        SCOPED_TRACE(d.name);
        EXPECT_GT(bottom.meanLuma(d.x, 0, d.x + d.width, d.height), 200);
        EXPECT_GT(bottom.meanLuma(d.x, d.height, d.x + d.width, 2 * d.height), 160);
        EXPECT_TRUE(sliceDiffers(bottom, d.x, d.x + d.width, d.height));
    }
}

TEST_F(PianoKeyBitmaps, KeyEdgesFallOnTheSectionBoundaries) {
    // A white key's separator line is its first column, darker than the key's middle; a
    // black key is dark across its whole section and no wider. Checked in both states.
    const int row = 10;
    for (int state = 0; state < 2; ++state) {
        for (int w = 0; w < 7; ++w) {
            const ParamDescriptor& d = piano.descriptor(groups::PianoGroup::kLowerFirst + w);
            // Row 10 of the released half, or row 10 of the pressed half.
            int y = state * d.height + row;
            // The separator in a white key's first column must be more than 40 luma darker than
            // the key's middle column.
            EXPECT_LT(bottom.at(d.x, y).luma() + 40, bottom.at(d.x + d.width / 2, y).luma())
                << "lower " << d.name << " state " << state;
        }
        for (int pc = 0; pc < 12; ++pc) {
            const ParamDescriptor& d = piano.descriptor(pc);
            int y = state * d.height + row;
            if (groups::PianoGroup::whitePosition(pc) >= 0)
                continue;
            for (int x = d.x; x < d.x + d.width; ++x)
                EXPECT_LT(top.at(x, y).luma(), 110) << d.name << " column " << x;
            // The columns just outside a black key must be light, so the key is no wider than its
            // section.
            EXPECT_GT(top.at(d.x - 1, y).luma(), 150) << d.name << " left neighbour";
            EXPECT_GT(top.at(d.x + d.width, y).luma(), 150) << d.name << " right neighbour";
        }
        // In the upper row white keys meet only at B|C and E|F.
        for (int pc : {0, 5}) {
            const ParamDescriptor& d = piano.descriptor(pc);
            int y = state * d.height + row;
            EXPECT_LT(top.at(d.x, y).luma() + 40, top.at(d.x + d.width / 2, y).luma()) << d.name;
        }
    }
}

struct BackgroundBitmap : ::testing::Test {
    BackgroundBitmap() {
        panel.layout(0, 0);
        // The keyboard is laid out at its editor offset, so key positions line up with the
        // background.
        keys.layout(artwork::kKeyboardX, artwork::kKeyboardY);
    }
    engine::PanelGroup panel;
    groups::QwertyGroup keys;
    Picture bg = committedPicture(128);
};

TEST_F(BackgroundBitmap, IsBlackWhereNothingIsPlaced) {
    struct Area {
        const char* what;
        int left, top, right, bottom;
    };
    const Area areas[] = {
        {"above everything", 0, 0, 554, 13},
        {"the quick guide", 0, 0, 100, 170},
        {"the axis legend's left side", 457, 0, 492, 52},
        {"between the knobs", 457, 100, 462, 119},
    };
    // A luma of 0 under this integer formula allows only a weighted channel sum below 1000.
    for (const Area& a : areas)
        for (int y = a.top; y < a.bottom; ++y)
            for (int x = a.left; x < a.right; ++x)
                ASSERT_EQ(bg.at(x, y).luma(), 0) << a.what << " at " << x << "," << y;
}

TEST_F(BackgroundBitmap, KnobFacesAreRoundAndLightUnderEachKnob) {
    int knobs = 0;
    for (int i = 0; i < engine::PanelGroup::kItemCount; ++i) {
        const ParamDescriptor& d = panel.descriptor(i);
        if (d.kind != groups::kKindKnob)
            continue;
        ++knobs;
        SCOPED_TRACE(d.name);
        // The knob is 23 x 22: the face's centre is light, its corners the black around it.
        EXPECT_GT(bg.at(d.x + 11, d.y + 11).luma(), 220);
        EXPECT_GT(bg.meanLuma(d.x + 6, d.y + 6, d.x + 17, d.y + 16), 220);
        // The four corners of the knob's 23 by 22 box must be dark. This shows the light face is
        // round rather than square.
        for (auto [cx, cy] : {std::pair{0, 0}, {22, 0}, {0, 21}, {22, 21}})
            EXPECT_LT(bg.at(d.x + cx, d.y + cy).luma(), 40) << cx << "," << cy;
    }
    // The panel must contain exactly four knobs.
    EXPECT_EQ(knobs, 4);
}

TEST_F(BackgroundBitmap, EveryTextStandsOutFromWhatIsUnderIt) {
    struct Place {
        std::string what;
        int left, top, right, bottom; // the pixels the text goes over
        int textGrey;                 // the text's colour
    };
    std::vector<Place> places;
    for (int k = 0; k < groups::QwertyGroup::kKeyCount; ++k) {
        const ParamDescriptor& d = keys.descriptor(k);
        std::string key = std::string("key ") + d.text;
        // Each key gets a legend zone (rows 2 to 17, text grey 55) and a note zone (rows 20 to 27,
        // text grey 199).
        places.push_back({key + " legends", d.x + 1, d.y + 2, d.x + d.width, d.y + 18, 55});
        places.push_back({key + " note", d.x + 1, d.y + 20, d.x + d.width, d.y + 28, 199});
    }
    for (int i = 0; i < engine::PanelGroup::kItemCount; ++i) {
        const ParamDescriptor& d = panel.descriptor(i);
        // The item's box shrunk by one pixel on every side. Item kinds without text are skipped by
        // the continue below.
        Place inside{d.name, d.x + 1, d.y + 1, d.x + d.width - 1, d.y + d.height - 1, 0};
        switch (d.kind) {
        case groups::kKindDisplay:
            inside.textGrey = 133;
            break;
        case groups::kKindMenu:
            inside.textGrey = 199;
            break;
        case groups::kKindAssignButton:
            inside.textGrey = 99;
            break;
        default:
            continue;
        }
        places.push_back(inside);
    }
    // The arrow the editor draws at note 60. (The guide texts go on black: see above.)
    places.push_back({"arrow", 242, 178, 249, 188, 33});

    // Both legend zones of 62 keys, 4 displays, 4 menus, 3 assignment buttons, the arrow.
    ASSERT_EQ(places.size(), 2u * 62 + 4 + 4 + 3 + 1);
    for (const Place& p : places) {
        // The text grey must differ from the mean under it by at least 70. For example, text 199
        // over a mean of 120 differs by 79 and passes.
        double under = bg.meanLuma(p.left, p.top, p.right, p.bottom);
        EXPECT_GE(std::abs(under - p.textGrey), 70)
            << p.what << ": text grey " << p.textGrey << " over mean " << under;
    }
}

TEST_F(BackgroundBitmap, LinesTheEditorDrawsRemainVisibleInThePicture) {
    // The editor draws the piano's end lines and the arrow in grey 33 into the background;
    // the picture must not already be that colour there, or the drawing could not be seen.
    for (int y = 190; y < 242; ++y) {
        // Columns 25 and 530, rows 190 to 241, are where the piano's end lines go.
        EXPECT_NE(bg.at(25, y).luma(), 33) << y;
        EXPECT_NE(bg.at(530, y).luma(), 33) << y;
    }
    // The arrow's column must be light enough for grey-33 drawing to show against it.
    for (int y = 179; y <= 187; ++y)
        EXPECT_GT(bg.at(245, y).luma(), 120) << y;
}

} // namespace
