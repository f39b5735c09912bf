// Keyboard layouts from XKB, as the key watch publishes them: the legends are the characters
// of the keymap and group in force (German and French keymaps set with setxkbmap, a group
// switch), while the codes stay those of the keys' places; the layout's identity changes
// with the layout and comes back with it.
#include "XTestInput.h"

#include "platform/Input.h"
#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct LegendCase {
    int scanCode;
    const char* plain;
    const char* shifted;
    bool letter;
};

// clang-format off
constexpr LegendCase kUs[] = {
    {0x29, "`", "~", false}, {0x02, "1", "!", false}, {0x10, "q", "Q", true},
    {0x15, "y", "Y", true},  {0x27, ";", ":", false}, {0x2C, "z", "Z", true},
    {0x35, "/", "?", false},
};
constexpr LegendCase kGerman[] = {
    {0x29, "^", "°", false},  // dead circumflex: its accent
    {0x0C, "ß", "?", false},  {0x0D, "´", "`", false}, // dead acute and grave
    {0x15, "z", "Z", true},   {0x2C, "y", "Y", true},  {0x1A, "ü", "Ü", true},
    {0x27, "ö", "Ö", true},   {0x28, "ä", "Ä", true},  {0x1B, "+", "*", false},
    {0x2B, "#", "'", false},  {0x35, "-", "_", false}, {0x03, "2", "\"", false},
};
constexpr LegendCase kFrench[] = {
    {0x10, "a", "A", true},   {0x11, "z", "Z", true},  {0x1E, "q", "Q", true},
    {0x27, "m", "M", true},   {0x2C, "w", "W", true},  {0x02, "&", "1", false},
    {0x03, "é", "2", false},  {0x0B, "à", "0", false}, {0x1A, "^", "¨", false},
    {0x28, "ù", "%", false},  {0x35, "!", "§", false}, {0x32, ",", "?", false},
};
// clang-format on

// The US layout's code for each of the 47 character keys' places.
// clang-format off
constexpr int kPlaces[][2] = {
    {0x29, 0xC0}, {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'},
    {0x08, '7'}, {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'}, {0x0C, 0xBD}, {0x0D, 0xBB},
    {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'}, {0x16, 'U'},
    {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1A, 0xDB}, {0x1B, 0xDD}, {0x2B, 0xDC},
    {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'}, {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'},
    {0x25, 'K'}, {0x26, 'L'}, {0x27, 0xBA}, {0x28, 0xDE},
    {0x2C, 'Z'}, {0x2D, 'X'}, {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'},
    {0x33, 0xBC}, {0x34, 0xBE}, {0x35, 0xBF},
};
// clang-format on

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(xtest::display(), nullptr) << "these tests need an X display in $DISPLAY";
        ASSERT_TRUE(xtest::setLayout("-layout us"));
        watch = std::make_unique<platform::InputWatch>();
        // The watch's first look is taken before the first instance is made.
        us = platform::activeKeyboardLayout();
        ASSERT_NE(us, 0u);
    }
    void TearDown() override {
        xtest::setLayout("-layout us");
        watch.reset();
    }

    // The watch learns of a new layout asynchronously.
    static platform::KeyboardLayout layoutAfter(platform::KeyboardLayout before) {
        xtest::waitFor([before] { return platform::activeKeyboardLayout() != before; });
        return platform::activeKeyboardLayout();
    }

    static void expectLegends(platform::KeyboardLayout layout, const LegendCase* begin,
                              const LegendCase* end) {
        for (const LegendCase* c = begin; c != end; ++c) {
            SCOPED_TRACE(c->scanCode);
            const platform::KeyCharacters typed =
                platform::layoutKeyCharacters(layout, c->scanCode);
            EXPECT_STREQ(typed.plain, c->plain);
            EXPECT_STREQ(typed.shifted, c->shifted);
            EXPECT_EQ(typed.letter, c->letter);
        }
    }

    static void expectPlaces(platform::KeyboardLayout layout) {
        for (const auto& place : kPlaces) {
            EXPECT_EQ(platform::layoutVirtualKey(layout, place[0]), place[1]) << place[0];
        }
    }

    std::unique_ptr<platform::InputWatch> watch;
    platform::KeyboardLayout us = 0;
};

TEST_F(LayoutTest, LegendsFollowTheLayoutWhileTheCodesStayThoseOfThePlaces) {
    expectLegends(us, std::begin(kUs), std::end(kUs));
    expectPlaces(us);

    ASSERT_TRUE(xtest::setLayout("-layout de"));
    const platform::KeyboardLayout german = layoutAfter(us);
    EXPECT_NE(german, us);
    EXPECT_NE(german, 0u);
    expectLegends(german, std::begin(kGerman), std::end(kGerman));
    expectPlaces(german);

    ASSERT_TRUE(xtest::setLayout("-layout fr"));
    const platform::KeyboardLayout french = layoutAfter(german);
    EXPECT_NE(french, us);
    EXPECT_NE(french, german);
    expectLegends(french, std::begin(kFrench), std::end(kFrench));
    expectPlaces(french);

    ASSERT_TRUE(xtest::setLayout("-layout us"));
    EXPECT_EQ(layoutAfter(french), us) << "the same layout is the same identity";
    expectLegends(us, std::begin(kUs), std::end(kUs));
    // A layout once in force still answers for itself, as a layout handle does.
    expectLegends(german, std::begin(kGerman), std::end(kGerman));
}

TEST_F(LayoutTest, GroupSwitchIsANewLayout) {
    ASSERT_TRUE(xtest::setLayout("-layout us,de"));
    const platform::KeyboardLayout first = layoutAfter(us);
    EXPECT_NE(first, us) << "another keymap, though its first group types as US";
    expectLegends(first, std::begin(kUs), std::end(kUs));
    xtest::lockGroup(1);
    const platform::KeyboardLayout second = layoutAfter(first);
    EXPECT_NE(second, first);
    expectLegends(second, std::begin(kGerman), std::end(kGerman));
    expectPlaces(second);
    xtest::lockGroup(0);
    EXPECT_EQ(layoutAfter(second), first);
}

TEST_F(LayoutTest, NoLayoutOrAnUnknownOneTypesNothing) {
    for (const platform::KeyboardLayout layout : {platform::KeyboardLayout{0}, us + 1000}) {
        EXPECT_STREQ(platform::layoutKeyCharacters(layout, 0x15).plain, "") << layout;
        EXPECT_EQ(platform::layoutVirtualKey(layout, 0x15), 'Y') << "the place's code stays";
    }
    EXPECT_STREQ(platform::layoutKeyCharacters(us, 0x01).plain, "") << "escape is no legend";
    EXPECT_EQ(platform::layoutVirtualKey(us, 0x7F), 0);
}

} // namespace
