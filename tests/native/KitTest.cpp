// The GUI kit on its own: click routing in the frame, the mouse-button state, doIdleStuff's
// pacing, and how each control tracks the mouse and reports, over the headless platform
// with a scripted mouse.
#include "kit/AEffGUIEditor.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "kit/KickButton.h"
#include "kit/Knob.h"
#include "kit/OnOffButton.h"
#include "kit/OptionMenu.h"
#include "kit/ParamDisplay.h"
#include "platform/headless/HeadlessGui.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/VstAbi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using headless::MouseStep;
using kit::Point;
using kit::Rect;

struct HostCall {
    int32_t opcode;
    int32_t index;
};
std::vector<HostCall> hostCalls;

// The editor's host, recording its calls as the VST 2.x host callback's opcodes.
class RecordingHost : public kit::EditorHost {
public:
    void beginGesture(int32_t index) override {
        hostCalls.push_back({vst::audioMasterBeginEdit, index});
    }
    void endGesture(int32_t index) override {
        hostCalls.push_back({vst::audioMasterEndEdit, index});
    }
    void idleHost() override { hostCalls.push_back({vst::audioMasterIdle, 0}); }
};

std::vector<int32_t> opcodes() {
    std::vector<int32_t> all;
    for (const HostCall& c : hostCalls) {
        all.push_back(c.opcode);
    }
    return all;
}

class TestEditor : public kit::AEffGUIEditor {
public:
    using kit::AEffGUIEditor::AEffGUIEditor;
    void setFrame(kit::Frame* f) { frame = f; }
};

struct Report {
    int32_t tag;
    float value;
    float lastDrawn;
};

class Recorder : public kit::ControlListener {
public:
    void valueChanged(kit::DrawContext&, kit::Control& c) override {
        reports.push_back({c.getTag(), c.getValue(), c.lastDrawnValue()});
    }
    std::vector<float> values() const {
        std::vector<float> all;
        for (const Report& r : reports) {
            all.push_back(r.value);
        }
        return all;
    }
    std::vector<Report> reports;
};

// A control that only notes the clicks it receives.
class Probe : public kit::Control {
public:
    Probe(const Rect& r, int32_t tag, std::vector<int32_t>& log)
        : kit::Control(r, nullptr, tag, nullptr), clicks(log) {}
    void mouse(kit::DrawContext&, Point) override { clicks.push_back(getTag()); }
    std::vector<int32_t>& clicks;
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        headless::resetGui();
        hostCalls.clear();
        owned = std::make_unique<TestEditor>(&editorHost);
        editor = owned.get();
        frame = new kit::Frame({0, 0, 200, 100}, &parent, editor);
        editor->setFrame(frame); // the editor deletes it
    }
    void TearDown() override {
        editor->setKnobMode(kit::kCircularMode);
        owned.reset();
    }

    // Puts the buttons down with the pointer at `at`, scripts what follows, and clicks.
    void click(Point at, std::vector<MouseStep> then, bool left = true, bool right = false) {
        headless::setKeyDown(platform::kVkLeftButton, left);
        headless::setKeyDown(platform::kVkRightButton, right);
        headless::setCursor(at.x, at.y);
        headless::scriptMouse(std::move(then));
        headless::click(frame->windowHandle(), {at.x, at.y});
        headless::setKeyDown(platform::kVkLeftButton, false);
        headless::setKeyDown(platform::kVkRightButton, false);
    }

    int parent = 0;
    RecordingHost editorHost;
    std::unique_ptr<TestEditor> owned;
    TestEditor* editor = nullptr;
    kit::Frame* frame = nullptr;
    Recorder recorder;
};

MouseStep leftAt(int x, int y) {
    MouseStep s;
    s.left = true;
    s.x = x;
    s.y = y;
    return s;
}

TEST_F(KitTest, ClickGoesToTheLastAddedEnabledControlContainingThePoint) {
    std::vector<int32_t> clicks;
    frame->addControl(new Probe({10, 10, 50, 50}, 1, clicks));
    frame->addControl(new Probe({40, 40, 80, 80}, 2, clicks));
    auto* disabled = new Probe({0, 0, 200, 100}, 3, clicks);
    disabled->setMouseEnabled(false);
    frame->addControl(disabled);
    struct Case {
        Point at;
        int32_t expected; // 0: no control
    };
    const Case cases[] = {
        {{45, 45}, 2},                             // overlap: the later one
        {{10, 10}, 1},                             // top left corner
        {{50, 20}, 1},                             // right edge counts as inside
        {{20, 50}, 1},                             // bottom edge too
        {{80, 80}, 2}, {{81, 80}, 0}, {{5, 5}, 0}, // only the disabled control is there
    };
    for (const Case& c : cases) {
        clicks.clear();
        headless::click(frame->windowHandle(), {c.at.x, c.at.y});
        EXPECT_EQ(clicks, c.expected ? std::vector<int32_t>{c.expected} : std::vector<int32_t>{})
            << c.at.x << "," << c.at.y;
    }
}

TEST_F(KitTest, MouseStateNamesThePrimaryAndSecondaryButtons) {
    platform::Canvas canvas(*platform::Image::blank(1, 1));
    kit::DrawContext context(frame, canvas);
    EXPECT_EQ(context.mouseButtons(), 0);
    // The key state reads physical buttons; with swapped buttons the primary is the right one.
    struct Case {
        bool swapped;
        int physicalKey;
        int state;
    };
    const Case cases[] = {
        {false, 0x01, kit::kLeftButton},   {false, 0x02, kit::kRightButton},
        {false, 0x04, kit::kMiddleButton}, {true, 0x01, kit::kRightButton},
        {true, 0x02, kit::kLeftButton},    {true, 0x04, kit::kMiddleButton},
    };
    for (const Case& c : cases) {
        headless::setButtonsSwapped(c.swapped);
        headless::setKeyDown(c.physicalKey, true);
        EXPECT_EQ(context.buttonsDown(), c.state) << c.swapped << " " << c.physicalKey;
        EXPECT_EQ(context.mouseButtons(), c.state) << c.swapped << " " << c.physicalKey;
        headless::setKeyDown(c.physicalKey, false);
    }
    int modifiers = 0;
    for (auto [key, bit] : {std::pair{0x10, kit::kShift}, std::pair{0x11, kit::kControl},
                            std::pair{0x12, kit::kAlt}}) {
        headless::setKeyDown(key, true);
        modifiers |= bit;
        EXPECT_EQ(context.mouseButtons(), modifiers) << "key " << key;
    }
    // The press being handled counts for the handlers even once its button is up; a loop
    // that tracks the button sees it up.
    context.setPressedButton(kit::kLeftButton);
    EXPECT_EQ(context.mouseButtons(), kit::kLeftButton | modifiers);
    EXPECT_EQ(context.buttonsDown(), modifiers);
}

TEST_F(KitTest, DoIdleStuffLetsTheHostIdleAboutEveryHundredMilliseconds) {
    std::vector<int> fullRuns;
    for (int call = 1; call <= 30; ++call) {
        const size_t before = hostCalls.size();
        editor->doIdleStuff();
        if (hostCalls.size() > before) {
            EXPECT_EQ(hostCalls.back().opcode, vst::audioMasterIdle);
            fullRuns.push_back(call);
        }
    }
    // Calls in between wait 4 ms each; a call that reaches 50 ms before the next due run
    // runs in full.
    EXPECT_EQ(fullRuns, (std::vector<int>{1, 14, 27}));
    EXPECT_EQ(headless::paintDispatches(), 3);
}

TEST_F(KitTest, IdleRedrawsOnlyChangedControls) {
    std::vector<int32_t> ignored;
    auto* a = new Probe({0, 0, 10, 10}, 1, ignored);
    auto* b = new Probe({20, 0, 30, 10}, 2, ignored);
    frame->addControl(a);
    frame->addControl(b);
    b->setValue(0.25f);
    EXPECT_FALSE(a->isDirty());
    EXPECT_TRUE(b->isDirty());
    editor->idle();
    EXPECT_FALSE(b->isDirty());
    EXPECT_EQ(b->lastDrawnValue(), 0.25f);
}

TEST_F(KitTest, KickButtonFollowsThePointerWhileTheLeftButtonIsHeld) {
    auto* button = new kit::KickButton({10, 10, 30, 30}, &recorder, 7, 20, nullptr, {});
    frame->addControl(button);
    // Pressed inside, dragged out, back in, released.
    click({15, 15}, {leftAt(15, 15), leftAt(40, 40), leftAt(20, 20)});
    EXPECT_EQ(recorder.values(), (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
    // The first report comes before the button is drawn pressed.
    EXPECT_EQ(recorder.reports[0].lastDrawn, 0.0f);
    EXPECT_EQ(button->getValue(), 0.0f);
    const std::vector<int32_t> ops = opcodes();
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops.front(), vst::audioMasterBeginEdit);
    EXPECT_EQ(ops.back(), vst::audioMasterEndEdit);
    EXPECT_EQ(hostCalls.front().index, 7);

    // Released already when it moves out: the release reports 0 once more.
    recorder.reports.clear();
    click({15, 15}, {leftAt(50, 50)});
    EXPECT_EQ(recorder.values(), (std::vector<float>{1.0f, 0.0f, 0.0f}));

    // Without the left button nothing happens.
    recorder.reports.clear();
    hostCalls.clear();
    click({15, 15}, {}, false, true);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_TRUE(hostCalls.empty());
}

TEST_F(KitTest, KickButtonShowsTheImageOneHeightLowerWhilePressed) {
    std::vector<platform::Colour> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) {
            pixels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1});
        }
    }
    headless::setBitmapResource(500, 4, 8, pixels);
    auto* bitmap = new kit::Bitmap(500);
    auto* button = new kit::KickButton({10, 10, 12, 14}, &recorder, 1, 4, bitmap, {1, 0});
    bitmap->release();
    frame->addControl(button);
    frame->redraw();
    const platform::Image& screen = *headless::windowPixels(frame->windowHandle());
    EXPECT_EQ(screen.pixel(10, 10), (platform::Colour{1, 0, 1}));
    EXPECT_EQ(screen.pixel(11, 13), (platform::Colour{2, 3, 1}));
    button->setValue(1.0f);
    editor->idle();
    EXPECT_EQ(screen.pixel(10, 10), (platform::Colour{1, 4, 1}));
    EXPECT_EQ(screen.pixel(11, 13), (platform::Colour{2, 7, 1}));
}

TEST_F(KitTest, OnOffButtonTogglesDrawsAndThenReports) {
    headless::setBitmapResource(501, 2, 4, platform::Colour{9, 9, 9});
    auto* bitmap = new kit::Bitmap(501);
    auto* button = new kit::OnOffButton({0, 0, 2, 2}, &recorder, 3, bitmap);
    bitmap->release();
    frame->addControl(button);
    click({1, 1}, {});
    click({1, 1}, {});
    click({1, 1}, {}, false, true); // a right click does nothing
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_EQ(recorder.reports[0].value, 1.0f);
    EXPECT_EQ(recorder.reports[0].lastDrawn, 1.0f); // drawn before the report
    EXPECT_EQ(recorder.reports[1].value, 0.0f);
    EXPECT_EQ(recorder.reports[1].lastDrawn, 0.0f);
}

TEST_F(KitTest, LinearKnobFollowsTravelAndReportsEachChange) {
    editor->setKnobMode(kit::kLinearMode);
    auto* knob = new kit::Knob({0, 0, 23, 22}, &recorder, 4, nullptr, nullptr, {});
    knob->setValue(0.5f);
    frame->addControl(knob);
    // Up 15 pixels, then right 15 more, then no change, then released.
    click({10, 10}, {leftAt(10, -5), leftAt(25, -5), leftAt(25, -5)});
    const float step = 15.0f / kit::Knob::kLinearRange;
    ASSERT_EQ(recorder.reports.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.reports[0].value, 0.5f + step);
    EXPECT_FLOAT_EQ(recorder.reports[1].value, 0.5f + 2 * step);
    EXPECT_EQ(opcodes().front(), vst::audioMasterBeginEdit);
    EXPECT_EQ(opcodes().back(), vst::audioMasterEndEdit);

    // Far beyond the end stops at 1.
    recorder.reports.clear();
    click({10, 10}, {leftAt(500, -500)});
    EXPECT_EQ(recorder.values(), std::vector<float>{1.0f});
}

TEST_F(KitTest, ControlClickOnAKnobSetsItsDefault) {
    auto* knob = new kit::Knob({0, 0, 23, 22}, &recorder, 4, nullptr, nullptr, {});
    knob->setDefaultValue(0.25f);
    frame->addControl(knob);
    headless::setKeyDown(0x11, true);
    click({10, 10}, {leftAt(0, 0), leftAt(22, 0)}); // the drag that follows does nothing
    headless::setKeyDown(0x11, false);
    EXPECT_EQ(recorder.values(), std::vector<float>{0.25f});
    EXPECT_EQ(opcodes(),
              (std::vector<int32_t>{vst::audioMasterBeginEdit, vst::audioMasterEndEdit}));
}

TEST_F(KitTest, CircularKnobTakesTheValueFromThePointersAngle) {
    kit::Knob knob({0, 0, 20, 20}, &recorder, 4, nullptr, nullptr, {});
    // Centre (10, 10); 0 at the lower left, 0.5 straight up, 1 at the lower right.
    EXPECT_FLOAT_EQ(knob.valueAtAngle({0, 20}, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(knob.valueAtAngle({10, 0}, 0.3f), 0.5f);
    EXPECT_FLOAT_EQ(knob.valueAtAngle({20, 20}, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ(knob.valueAtAngle({0, 10}, 0.3f), 1.0f / 6.0f);  // 45 degrees on
    EXPECT_FLOAT_EQ(knob.valueAtAngle({20, 10}, 0.3f), 5.0f / 6.0f); // 225 degrees on
    EXPECT_FLOAT_EQ(knob.valueAtAngle({9, 30}, 0.3f), 0.0f);         // below, left of the cut
    EXPECT_FLOAT_EQ(knob.valueAtAngle({11, 30}, 0.3f), 1.0f);        // below, right of it
    EXPECT_FLOAT_EQ(knob.valueAtAngle({10, 10}, 0.3f), 0.3f);        // on the centre: unchanged
}

TEST_F(KitTest, KnobThatIsNotANumberDrawsAsZeroOnceAndDragsFromZero) {
    headless::setBitmapResource(502, 5, 5, platform::Colour{0, 0, 0});
    headless::setBitmapResource(503, 23, 22, platform::Colour{255, 255, 255});
    auto* handle = new kit::Bitmap(502);
    auto* face = new kit::Bitmap(503);
    auto* knob = new kit::Knob({0, 0, 23, 22}, &recorder, 4, face, handle, {});
    handle->release();
    face->release();
    frame->addControl(knob);
    const platform::Image& screen = *headless::windowPixels(frame->windowHandle());
    auto knobPixels = [&] {
        std::vector<platform::Colour> all;
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < 23; ++x) {
                all.push_back(screen.pixel(x, y));
            }
        }
        return all;
    };
    frame->redraw();
    const auto atZero = knobPixels();
    knob->setValue(0.5f);
    editor->idle();
    ASSERT_NE(knobPixels(), atZero);

    knob->setValue(std::nanf(""));
    editor->idle();
    EXPECT_EQ(knobPixels(), atZero);
    EXPECT_FALSE(knob->isDirty()) << "drawn once, not again at every idle";

    // Drags report numbers only: the pointer starts on the centre (which keeps the value in
    // circular mode), then moves.
    for (int mode : {kit::kCircularMode, kit::kRelativeCircularMode, kit::kLinearMode}) {
        SCOPED_TRACE(mode);
        editor->setKnobMode(mode);
        knob->setValue(std::nanf(""));
        recorder.reports.clear();
        click({11, 11}, {leftAt(11, 11), leftAt(2, 16), leftAt(12, -20)});
        EXPECT_FALSE(recorder.reports.empty());
        for (const Report& r : recorder.reports) {
            EXPECT_FALSE(std::isnan(r.value));
        }
    }
}

TEST_F(KitTest, OptionMenuReportsTheChosenEntry) {
    auto* menu = new kit::OptionMenu({20, 20, 60, 30}, &recorder, 9, nullptr, nullptr, 0);
    for (const char* e : {"zero", "two", "three"}) {
        menu->addEntry(e);
    }
    menu->addEntry("one", 1);
    menu->addEntry("four", 99); // outside: appended
    ASSERT_EQ(menu->entryCount(), 5);
    EXPECT_STREQ(menu->entry(1), "one");
    EXPECT_STREQ(menu->entry(4), "four");
    frame->addControl(menu);

    headless::queuePopupAnswer(2);
    click({30, 25}, {});
    EXPECT_EQ(recorder.values(), std::vector<float>{2.0f});
    auto popups = headless::takePopups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].where.x, 20);
    EXPECT_EQ(popups[0].where.y, 30); // below the menu
    EXPECT_EQ(popups[0].checked, 0);
    EXPECT_EQ(popups[0].entries.size(), 5u);

    // The same entry again reports again; a right click opens it too; dismissing reports
    // nothing.
    headless::queuePopupAnswer(2);
    click({30, 25}, {}, false, true);
    click({30, 25}, {});
    EXPECT_EQ(recorder.values(), (std::vector<float>{2.0f, 2.0f}));
    EXPECT_EQ(headless::takePopups().at(0).checked, 2);

    menu->selectEntry(7); // outside the entries: nothing
    menu->selectEntry(-1);
    EXPECT_EQ(menu->getValue(), 2.0f);
    menu->selectEntry(4);
    EXPECT_EQ(menu->currentEntry(), 4);
}

TEST_F(KitTest, DisplayTextComesFromItsConverterOrTwoDecimals) {
    auto* plain = new kit::ParamDisplay({0, 0, 50, 10}, nullptr, kit::kNoFrame);
    auto* converted = new kit::ParamDisplay({0, 20, 50, 30}, nullptr, kit::kNoFrame);
    converted->setTextConverter(
        [](float v, char* text) { text[0] = v > 0.5f ? 'H' : 'L', text[1] = 0; });
    converted->setAlignment(kit::kAlignLeft);
    plain->setValue(1.0f);
    converted->setValue(1.0f);
    frame->addControl(plain);
    frame->addControl(converted);
    headless::takeTextDraws();
    frame->redraw();
    auto texts = headless::takeTextDraws();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "1.00");
    EXPECT_EQ(texts[0].align, platform::TextAlign::kCentre);
    EXPECT_FALSE(texts[0].opaque);
    EXPECT_EQ(texts[1].text, "H");
    EXPECT_EQ(texts[1].align, platform::TextAlign::kLeft);
    EXPECT_EQ(texts[1].area.left, 1); // one pixel in from the left edge
    // A display takes no clicks.
    EXPECT_EQ(frame->findControl({5, 5}), nullptr);
}

TEST_F(KitTest, BitmapThatDoesNotLoadIsEmptyAndDrawsNothing) {
    headless::hideBitmapResource(128);
    auto* missing = new kit::Bitmap(128);
    EXPECT_EQ(missing->width(), 0);
    EXPECT_EQ(missing->height(), 0);
    EXPECT_EQ(missing->referenceCount(), 1);
    auto* button = new kit::KickButton({0, 0, 5, 5}, &recorder, 1, 5, missing, {});
    EXPECT_EQ(missing->referenceCount(), 2);
    frame->addControl(button);
    frame->redraw(); // must not touch pixels that are not there
    missing->release();
    EXPECT_EQ(button->getBackground()->referenceCount(), 1);
}

} // namespace
