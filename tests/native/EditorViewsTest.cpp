// What the open editor shows: one control per parameter in its place with its images, the
// background's lines, the knobs' cut-outs, the value texts, the key and button faces and
// the guide texts.
#include "EditorFixture.h"
#include "editor/GuidePanel.h"
#include "editor/KeyButton.h"
#include "kit/Knob.h"
#include "kit/OnOffButton.h"
#include "kit/OptionMenu.h"

#include <set>

using namespace testing_host;

namespace {

using platform::Colour;

// Colour every background line pixel must have; any pixel outside the expected set must equal
// kFixtureBackground instead.
constexpr Colour kLine{33, 33, 33};

using EditorViewsTest = EditorTest;

// Used as a function pointer in the case tables. dynamic_cast yields null both for a control of
// another type and for a null control, so a missing control counts as the wrong type rather than
// crashing.
template <class T>
bool is(kit::Control* c) {
    return dynamic_cast<T*>(c) != nullptr;
}

// Each frame slot i must hold the control of parameter i. Display controls carry tag 0 and no
// listener, so nothing they do reaches the editor. Every other control carries its own index as
// tag and the editor as listener.
TEST_F(EditorViewsTest, EveryParameterGetsOneControlInIndexOrder) {
    open();
    kit::Frame& frame = *editor().getFrame();
    // The MIDI channel, the last parameter, has no control of its own on the panel.
    constexpr int32_t kShown = core::kParamMidiChannel;
    // Ties the loop bound to the channel being the last parameter. If a parameter were added after
    // it, the build fails instead of the loop silently skipping the new one.
    static_assert(kShown == core::kNumParams - 1);
    EXPECT_EQ(editor().control(core::kParamMidiChannel), nullptr);
    // Fatal so that the controlAt(i) calls below never index past the frame's controls.
    ASSERT_EQ(frame.controlCount(), kShown);
    for (int i = 0; i < kShown; ++i) {
        ASSERT_EQ(frame.controlAt(i), editor().control(i)) << i;
        const bool display = plugin().parameterDescriptor(i)->kind == groups::kKindDisplay;
        EXPECT_EQ(frame.controlAt(i)->getTag(), display ? 0 : i) << i;
        EXPECT_EQ(frame.controlAt(i)->getListener(),
                  display ? nullptr : static_cast<kit::ControlListener*>(&editor()))
            << i;
    }
}

// Each case pins the control's class, its rectangle and its background offset. Piano keys offset
// into their key image by column (Db0 and Db1 both use columns 6 on), displays, menus and key
// buttons use their own top-left corner, and knobs, switches and guide panels use 0,0.
TEST_F(EditorViewsTest, ControlsTakeTheirKindPlaceAndImage) {
    open();
    struct Case {
        int index;
        // A check such as is<kit::Knob>, chosen per case, since each row expects a different
        // class.
        bool (*type)(kit::Control*);
        kit::Rect rect;
        kit::Point offset;
    };
    const Case cases[] = {
        {1, is<kit::KickButton>, {32, 190, 39, 224}, {6, 0}},    // Db0, upper row
        {13, is<kit::KickButton>, {104, 190, 111, 224}, {6, 0}}, // Db1: same columns
        {86, is<kit::KickButton>, {46, 224, 57, 246}, {20, 0}},  // E0, lower row
        {145, is<kit::Knob>, {463, 53, 486, 75}, {0, 0}},        // "sens": the face's size
        {135, is<kit::ParamDisplay>, {488, 127, 554, 138}, {488, 127}},
        {152, is<editor::KeyButton>, {121, 26, 142, 54}, {121, 26}},
        {139, is<editor::KeyButton>, {45, 176, 85, 186}, {45, 176}}, // "sustain"
        {133, is<editor::GuidePanel>, {0, 0, 100, 180}, {0, 0}},
        {214, is<editor::GuidePanel>, {121, 142, 122, 143}, {0, 0}},
        {142, is<kit::OnOffButton>, {535, 110, 547, 117}, {0, 0}}, // "qwe on": half the bitmap
        {148, is<kit::OptionMenu>, {495, 28, 515, 38}, {495, 28}},
    };
    for (const Case& c : cases) {
        kit::Control* control = editor().control(c.index);
        ASSERT_NE(control, nullptr) << c.index;
        EXPECT_TRUE(c.type(control)) << c.index;
        EXPECT_EQ(control->getSize(), c.rect) << c.index;
        EXPECT_EQ(control->getBackgroundOffset().x, c.offset.x) << c.index;
        EXPECT_EQ(control->getBackgroundOffset().y, c.offset.y) << c.index;
    }
    // The guide panel at 214 answers the mouse only inside its own one-pixel rectangle.
    EXPECT_EQ(editor().control(214)->getMouseArea(), (kit::Rect{121, 142, 122, 143}));
    auto* menu = dynamic_cast<kit::OptionMenu*>(editor().control(151));
    ASSERT_NE(menu, nullptr);
    // Fatal so that the loop below never asks for an entry the menu lacks.
    ASSERT_EQ(menu->entryCount(), 10);
    const char* entries[] = {"----", "bend", "mod", "aftr", "brth",
                             "bal",  "vol",  "pan", "vel",  "user"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(menu->entry(i), entries[i]);
    }
}

// Lists every pixel that should differ from the plain fixture background: two piano borders, an
// arrow shaft and four barb pixels. The whole 554 by 250 background is then compared with that
// list.
TEST_F(EditorViewsTest, BackgroundCarriesTheFiveLinesAndNothingElse) {
    std::set<std::pair<int, int>> expected;
    // 52 rows for each border, at x 25 and x 530.
    for (int y = 190; y <= 241; ++y) { // the piano's borders, up to but not including y 242
        expected.insert({25, y});
        expected.insert({530, y});
    }
    // Nine pixels, from y 179 down to the tip.
    for (int y = 179; y <= 187; ++y) { // the arrow's shaft, tip at (245, 187)
        expected.insert({245, y});
    }
    // d of 1 and 2 gives (244,186), (243,185), (246,186) and (247,185).
    for (int d = 1; d <= 2; ++d) { // its two barbs, each ending before (242|248, 184)
        expected.insert({245 - d, 187 - d});
        expected.insert({245 + d, 187 - d});
    }
    // Counts every wrong pixel but reports only the first four, since ++wrong < 5 holds for counts
    // 1 to 4. The total is returned so one EXPECT_EQ can judge the image.
    auto check = [&](const platform::Image& image) {
        int wrong = 0;
        for (int y = 0; y < 250; ++y) {
            for (int x = 0; x < 554; ++x) {
                const Colour want = expected.count({x, y}) ? kLine : kFixtureBackground;
                // Short-circuit: the counter moves only on a mismatch.
                if (image.pixel(x, y) != want && ++wrong < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        return wrong;
    };
    const platform::Image* background = editor().backgroundBitmap()->pixels();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(check(*background), 0);
    // Checked on its own because it lies just past the last border row.
    EXPECT_EQ(background->pixel(25, 242), kFixtureBackground);

    // Opening twice draws nothing more into it; the window shows the lines.
    open();
    host.dispatch(vst::effEditClose);
    open();
    EXPECT_EQ(check(*background), 0);
    // Paints the whole window so that the screen shows the background, and its line pixels,
    // through the controls.
    headless::paintAll(plugin().getEditorWindow());
    EXPECT_EQ(screen().pixel(25, 190), kLine);
    EXPECT_EQ(screen().pixel(530, 241), kLine);
    EXPECT_EQ(screen().pixel(245, 187), kLine);
}

// Builds its own host instead of the fixture so the background can be replaced before the plugin
// loads. The red channel holds x's low byte, green holds y, and blue holds x's high bits with
// 0x40. Every pixel is therefore unique; x 300 gives red 44, blue 0x41.
TEST(EditorKnobTest, KnobCutOutIsTheBackgroundUnderTheKnob) {
    TestHost host;
    installFixtureArtwork();
    // A background whose every pixel is different, so that a shifted cut-out shows.
    std::vector<Colour> pattern;
    for (int y = 0; y < 250; ++y) {
        for (int x = 0; x < 554; ++x) {
            pattern.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                               static_cast<uint8_t>(x >> 8 | 0x40)});
        }
    }
    // Must come before load, since the editor takes its background from this resource.
    headless::setBitmapResource(editor::kBackgroundResource, 554, 250, pattern);
    ASSERT_NE(host.load(), nullptr);
    int parent = 0;
    // The address of a local int serves as the parent handle.
    host.dispatch(vst::effEditOpen, 0, 0, &parent);
    editor::PerformerEditor& editor = *host.edition().performerEditor();
    const platform::Image& background = *editor.backgroundBitmap()->pixels();
    for (int index : {136, 138, 145, 147}) {
        kit::Control* knob = editor.control(index);
        ASSERT_TRUE(is<kit::Knob>(knob));
        kit::Bitmap* cutOut = knob->getBackground();
        ASSERT_NE(cutOut->pixels(), nullptr);
        // The cut-out is its own bitmap, not a shared reference to the background.
        EXPECT_EQ(cutOut->referenceCount(), 1) << "the knob holds the only reference";
        // 23 by 22 is the knob face's size, matching knob 145's rectangle from 463,53 to 486,75.
        EXPECT_EQ(cutOut->width(), 23);
        EXPECT_EQ(cutOut->height(), 22);
        const int x = knob->getSize().left;
        const int y = knob->getSize().top;
        int wrong = 0;
        for (int v = 0; v < 22; ++v) {
            for (int u = 0; u < 23; ++u) {
                // The bool mismatch adds 0 or 1. Knob pixel (u,v) must come from background (x+u,
                // y+v), so any shift by even one pixel fails.
                wrong += cutOut->pixels()->pixel(u, v) != background.pixel(x + u, y + v);
            }
        }
        EXPECT_EQ(wrong, 0) << "knob " << index;
    }
}

// Fills the face with one colour and cuts at knob 145's corner. Each channel of the result is the
// background channel ANDed with the face's: with masks 0x0F, 0xF0 and 0xFF, 90, 100 and 110 become
// 10, 96 and 110.
TEST_F(EditorViewsTest, KnobMaskIsAndedWithTheBackground) {
    headless::setBitmapResource(editor::kKnobFaceResource, 23, 22, Colour{0x0F, 0xF0, 0xFF});
    kit::Bitmap* cut = editor().cutKnobBackground(editor::kKnobFaceResource, 463, 53);
    EXPECT_EQ(cut->pixels()->pixel(0, 0), (Colour{90 & 0x0F, 100 & 0xF0, 110}));
    // Gives back the reference that cutKnobBackground handed to the test.
    cut->release();
}

// The key images stack a released and a pressed slice. The upper row is 34 pixels tall (y 190 to
// 223), so its pressed slice starts at image row 34. The lower row is 22 tall (y 224 to 245), so
// its pressed slice starts at row 22.
TEST_F(EditorViewsTest, PianoKeysShowTheirSliceReleasedAndPressed) {
    open();
    platform::WindowHandle window = plugin().getEditorWindow();
    headless::paintAll(window);
    // Db0 (item 1, x 32) shows columns 6-12 of the upper octave; E0's lower section (item 86,
    // x 46) columns 20-30 of the lower one.
    EXPECT_EQ(screen().pixel(32, 190), fixturePixel(editor::kKeyTopResource, 6, 0));
    EXPECT_EQ(screen().pixel(38, 223), fixturePixel(editor::kKeyTopResource, 12, 33));
    EXPECT_EQ(screen().pixel(46, 224), fixturePixel(editor::kKeyBottomResource, 20, 0));
    EXPECT_EQ(screen().pixel(56, 245), fixturePixel(editor::kKeyBottomResource, 30, 21));
    // The editor shows these changes only on the idle that follows.
    plugin().setParameter(1, 1.0f);
    plugin().setParameter(86, 1.0f);
    host.dispatch(vst::effEditIdle);
    EXPECT_EQ(screen().pixel(32, 190), fixturePixel(editor::kKeyTopResource, 6, 34));
    EXPECT_EQ(screen().pixel(46, 224), fixturePixel(editor::kKeyBottomResource, 20, 22));
    // The switch: upper half off, lower half on.
    EXPECT_EQ(screen().pixel(535, 15), fixturePixel(editor::kSwitchResource, 0, 0));
    plugin().setParameter(143, 1.0f);
    host.dispatch(vst::effEditIdle);
    EXPECT_EQ(screen().pixel(535, 15), fixturePixel(editor::kSwitchResource, 0, 7));
}

// The expected texts pin the formatting. A velocity of 2.0 shows 254 with no clamp, 0.999 shows
// 99% rather than rounding up, and a user controller of 0.5 shows 63.
TEST_F(EditorViewsTest, DisplaysFormatTheirValueByName) {
    headless::paintAll(open()); // everything drawn once; from now on idle draws changes
    struct Case {
        int index;
        float value;
        const char* text;
    };
    const Case cases[] = {{135, 2.0f, "velocity 254"},
                          {137, 0.49f, "transpose +0"},
                          {144, 0.999f, "sensitive 99%"},
                          {146, 0.5f, "user c.c. 63"}};
    for (const Case& c : cases) {
        plugin().setParameter(c.index, c.value);
        // Drops earlier draws so that only what this idle draws is counted.
        headless::takeTextDraws();
        host.dispatch(vst::effEditIdle);
        auto texts = headless::takeTextDraws();
        // Exactly one text: the idle redraws only the display whose value changed.
        ASSERT_EQ(texts.size(), 1u) << c.index;
        const kit::Rect r = editor().control(c.index)->getSize();
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_EQ(texts[0].area.left, r.left + 1); // left-aligned, one pixel in
        EXPECT_EQ(texts[0].area.top, r.top);
        EXPECT_EQ(texts[0].align, platform::TextAlign::kLeft);
        EXPECT_EQ(texts[0].height, 9);
        EXPECT_EQ(texts[0].colour, (Colour{133, 133, 133}));
        EXPECT_FALSE(texts[0].opaque);
    }
}

// Draws parameter `index`'s control into a blank image and returns what it drew.
struct Drawn {
    std::unique_ptr<platform::Image> image;
    std::vector<headless::TextDraw> texts;
};

class FaceTest : public EditorTest {
protected:
    // Draws one control straight into a fresh 554 by 250 image, without the window. The texts are
    // whatever was drawn between the two takeTextDraws calls.
    Drawn draw(int index) {
        Drawn d{platform::Image::blank(554, 250), {}};
        headless::takeTextDraws();
        platform::Canvas canvas(*d.image);
        kit::DrawContext context(editor().getFrame(), canvas);
        editor().control(index)->draw(context);
        d.texts = headless::takeTextDraws();
        return d;
    }
};

TEST_F(FaceTest, ComputerKeyShowsLegendsNoteAndBevel) {
    open();
    // Key 13 ("back" over "space"), key 15 ("Q", one legend line) of program 0.
    const Drawn back = draw(165);
    ASSERT_EQ(back.texts.size(), 3u);
    const int bx = 121 + 286, by = 26;
    const std::string note = plugin().parameterDescriptor(227)->name;
    const std::tuple<const char*, int, int, Colour> backLines[] = {
        {"back", 1, 10, {55, 55, 55}},
        {"space", 10, 19, {55, 55, 55}},
        {note.c_str(), 19, 28, {199, 199, 199}},
    };
    for (size_t i = 0; i < 3; ++i) {
        const auto& [text, top, bottom, colour] = backLines[i];
        EXPECT_EQ(back.texts[i].text, text);
        EXPECT_EQ(back.texts[i].area.left, bx);
        // Each line spans the key's 30-pixel width plus one.
        EXPECT_EQ(back.texts[i].area.right, bx + 30 + 1);
        EXPECT_EQ(back.texts[i].area.top, by + top);
        EXPECT_EQ(back.texts[i].area.bottom, by + bottom);
        EXPECT_EQ(back.texts[i].colour, colour);
        EXPECT_EQ(back.texts[i].face, "Arial");
        EXPECT_EQ(back.texts[i].height, 9);
        EXPECT_FALSE(back.texts[i].bold);
        EXPECT_EQ(back.texts[i].align, platform::TextAlign::kCentre);
    }

    // Leaves no key selected, so Q is drawn as it normally looks.
    plugin().qwertyGroup().selectedKey = -1;
    const Drawn q = draw(167);
    ASSERT_EQ(q.texts.size(), 2u);
    EXPECT_EQ(q.texts[0].text, "Q");
    // Key Q's row starts at y 55; its legend takes 56 to 65 and its note starts at 74.
    EXPECT_EQ(q.texts[0].area.top, 55 + 1);
    EXPECT_EQ(q.texts[0].area.bottom, 55 + 10);
    EXPECT_EQ(q.texts[1].text, plugin().parameterDescriptor(229)->name);
    EXPECT_EQ(q.texts[1].area.top, 55 + 19);

    // Bevel: light left and top edges while raised, dark while selected.
    const int x = 152, y = 55, w = 21, h = 28;
    const Colour light{99, 99, 99}, dark{55, 55, 55};
    for (bool selected : {false, true}) {
        // Selecting key 14 instead of −1 shows that only the key's own selection turns its bevel,
        // not any selection.
        plugin().qwertyGroup().selectedKey = selected ? 15 : 14;
        const Drawn d = draw(167);
        const Colour first = selected ? dark : light;
        const Colour second = selected ? light : dark;
        const platform::Image& p = *d.image;
        EXPECT_EQ(p.pixel(x, y + 10), first) << selected;
        EXPECT_EQ(p.pixel(x + 10, y), first) << selected;
        EXPECT_EQ(p.pixel(x, y), first) << selected;
        EXPECT_EQ(p.pixel(x + w, y + 10), second) << selected;
        EXPECT_EQ(p.pixel(x + 10, y + h), second) << selected;
        EXPECT_EQ(p.pixel(x + w, y), second) << selected;
        // Just inside the corner the face stays plain background.
        EXPECT_EQ(p.pixel(x + 1, y + 1), kFixtureBackground) << selected;
    }
}

TEST_F(FaceTest, AssignButtonLooksRaisedUpAndPressedDown) {
    open();
    const int x = 45, y = 176, w = 40, h = 10;
    const Colour light{99, 99, 99}, dark{22, 22, 22};
    for (float value : {0.0f, 1.0f}) {
        editor().control(139)->setValue(value);
        // Both the control's value and the engine's sustain button are set, so either one could
        // drive the face.
        plugin().panelGroup().setValue(engine::PanelGroup::kSustainButton, value);
        const Drawn d = draw(139);
        ASSERT_EQ(d.texts.size(), 1u);
        EXPECT_EQ(d.texts[0].text, "sustain");
        EXPECT_EQ(d.texts[0].area.top, y + 2);
        EXPECT_EQ(d.texts[0].area.right, x + w);
        EXPECT_EQ(d.texts[0].colour, light);
        EXPECT_EQ(d.texts[0].height, 9);
        const bool on = value != 0.0f;
        EXPECT_EQ(d.image->pixel(x, y + 5), on ? dark : light);
        EXPECT_EQ(d.image->pixel(x + 5, y), on ? dark : light);
        EXPECT_EQ(d.image->pixel(x + w, y + 5), on ? light : dark);
        EXPECT_EQ(d.image->pixel(x + 5, y + h), on ? light : dark);
    }
}

// font is the text height in pixels. align defaults to centred, so only the axis letters spell
// theirs out.
struct Expected {
    const char* text;
    int font; // pixels
    bool underline;
    platform::Rect area;
    platform::TextAlign align = platform::TextAlign::kCentre;
};

// Compares in draw order. Every guide text must be grey 122 and drawn without an opaque box.
void expectTexts(const std::vector<headless::TextDraw>& drawn, const std::vector<Expected>& want) {
    ASSERT_EQ(drawn.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Tags any failure with the entry's position in the list.
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].text, want[i].text);
        EXPECT_EQ(drawn[i].height, want[i].font);
        EXPECT_EQ(drawn[i].underline, want[i].underline);
        EXPECT_EQ(drawn[i].area.left, want[i].area.left);
        EXPECT_EQ(drawn[i].area.top, want[i].area.top);
        EXPECT_EQ(drawn[i].area.right, want[i].area.right);
        EXPECT_EQ(drawn[i].area.bottom, want[i].area.bottom);
        EXPECT_EQ(drawn[i].colour, (Colour{122, 122, 122}));
        EXPECT_EQ(drawn[i].align, want[i].align);
        EXPECT_FALSE(drawn[i].opaque);
    }
}

TEST_F(FaceTest, QuickGuideAndAxisLegendTexts) {
    open();
    const int X = 0, Y = 0, W = 100;
    expectTexts(draw(133).texts,
                {
                    {"Zabrin", 18, false, {X - 5, Y, X + W, Y + 40}},
                    {"\xE2\x84\xA2", 11, false, {X + 50, Y, X + W, Y + 30}}, // the trademark sign
                    {"keys & mouse as MIDI", 9, false, {X, Y, X + W, Y + 65}},
                    {"Quick Guide", 12, true, {X, Y, X + W, Y + 115}},
                    {"Load Zabrin into the", 9, false, {X, Y + 70, X + W, Y + 90}},
                    {"VSTi rack & turn it on", 9, false, {X, Y + 80, X + W, Y + 100}},
                    {"--- Cubase v3-5 ---", 9, false, {X, Y + 95, X + W, Y + 115}},
                    {"select target track", 9, false, {X, Y + 105, X + W, Y + 125}},
                    {"in arrange window", 9, false, {X, Y + 115, X + W, Y + 135}},
                    {"---- Cubase SX ----", 9, false, {X, Y + 130, X + W, Y + 150}},
                    {"select zabrin as midi", 9, false, {X, Y + 140, X + W, Y + 160}},
                    {"in for target track", 9, false, {X, Y + 150, X + W, Y + 170}},
                });
    const int LX = 457;
    // Each heading is padded with spaces and ends in an underscore, all underlined.
    const std::string mouse = "mouse input" + std::string(8, ' ') + "_";
    const std::string keyboard = "keyboard input" + std::string(3, ' ') + "_";
    // Each axis letter beside its menu: "x" ends where the x menu begins (495), "y" fills the
    // gap up to the y menu (515-528).
    constexpr auto kRight = platform::TextAlign::kRight;
    // LX + W − 8 puts the right edge of the headings at 549.
    expectTexts(draw(134).texts, {
                                     {mouse.c_str(), 9, true, {LX, 10, LX + W - 8, 25}},
                                     {keyboard.c_str(), 9, true, {LX, 105, LX + W - 8, 120}},
                                     {"left  x", 9, false, {LX, 28, 494, 38}, kRight},
                                     {"y", 9, false, {515, 28, 528, 38}},
                                     {"right  x", 9, false, {LX, 38, 494, 48}, kRight},
                                     {"y", 9, false, {515, 38, 528, 48}},
                                 });
    // No legend text is drawn over an axis menu, where the menu would hide it.
    for (const headless::TextDraw& t : draw(134).texts) {
        // Two rectangles are apart when they are disjoint on either axis. Touching edges count as
        // apart, so "x" may end at 494 while the menu starts at 495.
        for (int32_t menu = core::kParamLeftX; menu <= core::kParamRightY; ++menu) {
            const groups::ParamDescriptor& m = *plugin().parameterDescriptor(menu);
            const bool apart = t.area.right <= m.x || t.area.left >= m.x + m.width ||
                               t.area.bottom <= m.y || t.area.top >= m.y + m.height;
            EXPECT_TRUE(apart) << t.text << " over menu " << menu;
        }
    }
    // The last guide panel draws no text, only its single white pixel.
    EXPECT_TRUE(draw(214).texts.empty());
    EXPECT_EQ(draw(214).image->pixel(121, 142), (Colour{255, 255, 255}));
}

TEST_F(EditorViewsTest, MenusShowTheirEntryInASunkenOutline) {
    open();
    // Menu entry 1 of the axis menu is "bend", as listed in the entries test.
    plugin().setParameter(149, 1.0f); // "leftY": "bend"
    headless::takeTextDraws();
    headless::paintAll(plugin().getEditorWindow());
    bool found = false;
    for (const auto& t : headless::takeTextDraws()) {
        if (t.area.left == 528 && t.area.top == 28) {
            found = true;
            EXPECT_EQ(t.text, "bend");
            EXPECT_EQ(t.colour, (Colour{199, 199, 199}));
            EXPECT_EQ(t.align, platform::TextAlign::kCentre);
        }
    }
    EXPECT_TRUE(found);
    // Black at both inner corners of the menu's rectangle marks the outline, while a pixel two in
    // from the corner stays background.
    EXPECT_EQ(screen().pixel(528, 28), (Colour{0, 0, 0}));
    EXPECT_EQ(screen().pixel(547, 37), (Colour{0, 0, 0}));
    EXPECT_EQ(screen().pixel(530, 30), kFixtureBackground);
}

TEST_F(EditorViewsTest, ProgramSwitchRepaintsTheKeyboardWithTheNewNotes) {
    platform::WindowHandle window = open();
    headless::paintAll(window);
    // Program 1 gives key "A" (computer key 29) another note than program 0 does.
    const std::string before = plugin().parameterDescriptor(214 + 29)->name;
    host.dispatch(vst::effSetProgram, 0, 1);
    const std::string after = plugin().parameterDescriptor(214 + 29)->name;
    // Without a real change of note the text check below would prove nothing.
    ASSERT_NE(before, after);
    headless::takeTextDraws();
    // Paints only what is pending, unlike paintAll, so the new text must come from the switch's
    // own request.
    headless::paintWindow(window); // the repaint that the program switch asked for
    bool shown = false;
    for (const auto& t : headless::takeTextDraws()) {
        // The third line of key A's face (x 159, y 84).
        shown |= t.area.left == 159 && t.area.top == 84 + 19 && t.text == after;
    }
    EXPECT_TRUE(shown);
}

// A missing bitmap gives zero sizes. Piano keys get offset 0, and the switch and knob collapse to
// their top-left corner. Painting, idling and closing must still run with these empty controls.
TEST_F(EditorViewsTest, EditorOpensWhenBitmapsAreMissing) {
    headless::hideBitmapResource(editor::kKeyTopResource);
    headless::hideBitmapResource(editor::kSwitchResource);
    headless::hideBitmapResource(editor::kKnobFaceResource);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(editor().control(1)->getBackgroundOffset().x, 0); // no width: offset 0
    EXPECT_EQ(editor().control(142)->getSize(), (kit::Rect{535, 110, 535, 110}));
    EXPECT_EQ(editor().control(145)->getSize(), (kit::Rect{463, 53, 463, 53}));
    headless::paintAll(plugin().getEditorWindow());
    host.dispatch(vst::effEditIdle);
    host.dispatch(vst::effEditClose);
}

// Uses its own host so the background can be hidden before loading. With no background the editor
// reports an empty rectangle, yet open still answers 1.
TEST(EditorBackgroundTest, WithoutTheBackgroundTheRectangleIsEmptyAndOpenStillWorks) {
    TestHost host;
    installFixtureArtwork();
    headless::hideBitmapResource(editor::kBackgroundResource);
    ASSERT_NE(host.load(), nullptr);
    vst::ERect* rect = nullptr;
    EXPECT_EQ(host.dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, 0);
    EXPECT_EQ(rect->bottom, 0);
    int parent = 0;
    EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, &parent), 1);
    host.dispatch(vst::effEditIdle);
    host.dispatch(vst::effEditClose);
}

} // namespace
