// The mouse engine: anchors, travel signs, targets, the zeros of a release, and which
// physical button is the left one.
#include "EngineFixture.h"

#include <limits>

using namespace testing_host;

namespace {

constexpr int kLeftButton = platform::kVkLeftButton;
constexpr int kRightButton = platform::kVkRightButton;

// Each test starts with the mouse switched on and the cursor at 400,300, which becomes the anchor
// of the first press.
class MouseEngineTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        setNotified(core::kParamMouseOn, 1.0f);
        headless::setCursor(400, 300);
    }
    // Presses `button` at the cursor and lets a poll see it.
    void press(int button) {
        down(button);
        plugin().pollMouse();
    }
    // Moves relative to the cursor the engine last read, then polls so that the engine sees the
    // move.
    void moveBy(int dx, int dy) {
        platform::Point p = plugin().mouseEngine().cursor();
        headless::setCursor(p.x + dx, p.y + dy);
        plugin().pollMouse();
    }
    void releaseAndPoll(int button) {
        up(button);
        plugin().pollMouse();
    }
};

TEST_F(MouseEngineTest, LeftButtonBendsByTravelFromTheAnchor) {
    // 1024 pixels wide, "sens" 0.5: 1.66 value units per pixel.
    press(kLeftButton);
    EXPECT_EQ(block(), Messages{"E0 00 40 00"}) << "no travel yet: the centre";
    // Ten pixels up is 16.6 units above the anchor. 8192 + 1070 = 9262 is sent as 2E 48, low byte
    // first.
    moveBy(0, -10);
    EXPECT_EQ(block(), Messages{"E0 2E 48 00"}) << "9262 on every callback";
    EXPECT_EQ(block(), Messages{"E0 2E 48 00"});
    moveBy(0, 20);
    // Moving 20 down leaves the cursor 10 below the anchor: 8192 - 1070 = 7122, sent as 52 37.
    EXPECT_EQ(block(), Messages{"E0 52 37 00"}) << "7122: 10 pixels below the anchor";
    releaseAndPoll(kLeftButton);
    // Polling the release sends nothing directly. The centre waits for the next audio callback.
    EXPECT_TRUE(host.takeMidi().empty()) << "the release waits for the audio thread";
    EXPECT_EQ(block(), Messages{"E0 00 40 00"}) << "the centre, once";
    EXPECT_TRUE(block().empty());
}

TEST_F(MouseEngineTest, HostileSensitivityBendsToTheEndItTendsTo) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Row {
        float sens;
        int travelUp;
        const char* bend;
    };
    // Infinite or huge sensitivity drives the bend to 7F 7F or 00 00 by direction of travel. NaN,
    // or no travel at all, leaves the centre. The denormal gives 20 units above the centre: 8212,
    // sent as 14 40.
    const Row rows[] = {
        {kInf, 10, "E0 7F 7F 00"},   {kInf, -10, "E0 00 00 00"},
        {1e30f, 10, "E0 7F 7F 00"},  {-kInf, 10, "E0 00 00 00"},
        {kInf, 0, "E0 00 40 00"},    {std::numeric_limits<float>::quiet_NaN(), 10, "E0 00 40 00"},
        {1e-40f, 10, "E0 14 40 00"}, // a denormal "sens": 0.01 x 3333 / 1024 per pixel
    };
    for (const Row& r : rows) {
        setNotified(core::kParamSensitivity, r.sens);
        headless::setCursor(400, 300);
        press(kLeftButton);
        moveBy(0, -r.travelUp);
        EXPECT_EQ(block(), Messages{r.bend}) << r.sens << " " << r.travelUp;
        releaseAndPoll(kLeftButton);
        // Each row releases and returns to the centre, so the next row presses at a fresh anchor.
        EXPECT_EQ(block(), Messages{"E0 00 40 00"});
    }
}

TEST_F(MouseEngineTest, RightButtonModulatesUpwardsOnly) {
    press(kRightButton);
    // The right button's Y drives controller 1. Travel below the anchor is held at 0, and 100
    // pixels above it is 166 units, capped at 127.
    moveBy(0, 10);
    EXPECT_EQ(block(), Messages{"B0 01 00 00"});
    moveBy(0, -110);
    EXPECT_EQ(block(), Messages{"B0 01 7F 00"}) << "166 is sent as 127";
    releaseAndPoll(kRightButton);
    EXPECT_EQ(block(), Messages{"B0 01 00 00"});
}

TEST_F(MouseEngineTest, BothButtonsSendLeftBeforeRightAndXBeforeY) {
    setNotified(core::kParamLeftX, 6.0f);  // "vol", controller 7
    setNotified(core::kParamRightX, 7.0f); // "pan", controller 10
    press(kLeftButton);
    moveBy(10, 0);
    press(kRightButton);
    moveBy(10, -10);
    // Left X has travelled 20 pixels, 33.2 units sent as 0x21, and left Y 10 up gives 9262. Right
    // X and Y have each travelled 10, sent as 0x10. Within one callback, left comes before right
    // and X before Y.
    EXPECT_EQ(block(), (Messages{"B0 07 21 00", "E0 2E 48 00", "B0 0A 10 00", "B0 01 10 00"}));
    releaseAndPoll(kLeftButton);
    releaseAndPoll(kRightButton);
    // The release sends every axis's zero or centre in the same order.
    EXPECT_EQ(block(), (Messages{"B0 07 00 00", "E0 00 40 00", "B0 0A 00 00", "B0 01 00 00"}));
}

TEST_F(MouseEngineTest, SilentAxesAreSkippedAlsoOnRelease) {
    press(kLeftButton); // left X is "----"
    moveBy(50, 0);
    // Left X sends nothing, so horizontal travel leaves only the Y bend, still at the centre. The
    // release skips X too.
    EXPECT_EQ(block(), Messages{"E0 00 40 00"});
    releaseAndPoll(kLeftButton);
    EXPECT_EQ(block(), Messages{"E0 00 40 00"});
}

TEST_F(MouseEngineTest, PressBitAloneCountsAsDown) {
    // 0x0001 sets only the lowest bit of the key state, and the engine still counts the button as
    // held.
    headless::setKeyState(kLeftButton, 0x0001);
    plugin().pollMouse();
    EXPECT_EQ(plugin().mouseEngine().left().held.load(), 1);
    EXPECT_EQ(block(), Messages{"E0 00 40 00"});
    headless::setKeyState(kLeftButton, 0);
    plugin().pollMouse();
    EXPECT_EQ(block(), Messages{"E0 00 40 00"});
    EXPECT_EQ(plugin().mouseEngine().left().held.load(), 0);
}

TEST_F(MouseEngineTest, SwitchedOffItReadsNothingAndEndsTheHeldPress) {
    press(kLeftButton);
    moveBy(0, -10);
    EXPECT_EQ(block(), Messages{"E0 2E 48 00"});
    // Switching the mouse off sends the bend centre with the next callback, and later polls stop
    // reading the cursor.
    setNotified(core::kParamMouseOn, 0.0f);
    EXPECT_EQ(block(), Messages{"E0 00 40 00"}) << "the bend comes back to its centre at once";
    const int reads = headless::cursorReads();
    releaseAndPoll(kLeftButton);
    EXPECT_EQ(headless::cursorReads(), reads) << "the poll does not read the cursor";
    EXPECT_TRUE(block().empty());
    // Switching back on while the button is up sends nothing, because the press already ended.
    setNotified(core::kParamMouseOn, 1.0f);
    plugin().pollMouse();
    EXPECT_TRUE(block().empty()) << "the ended press sends nothing more";
}

TEST_F(MouseEngineTest, AudioCallbackMakesNoMouseCalls) {
    press(kLeftButton);
    // The audio callbacks leave the cursor-read count unchanged.
    const int reads = headless::cursorReads();
    block();
    block();
    EXPECT_EQ(headless::cursorReads(), reads);
    releaseAndPoll(kLeftButton);
    block();
}

TEST_F(MouseEngineTest, UserEntryDrivesTheControllerItCopied) {
    setNotified(core::kParamUserCc, 0.5f);
    setNotified(core::kParamLeftX, 9.0f);
    setNotified(core::kParamUserCc, 1.0f);
    press(kLeftButton);
    moveBy(10, 0);
    // Ten pixels of X travel are sent as 0x10 on controller 0x3F, and Y still sends the bend
    // centre.
    EXPECT_EQ(block(), (Messages{"B0 3F 10 00", "E0 00 40 00"}));
    releaseAndPoll(kLeftButton);
    block();
}

TEST(MouseSwappedButtonsTest, PrimaryButtonIsThePhysicalRightOne) {
    TestHost host;
    // With the buttons swapped, the physical right key fills the engine's left slot and sends the
    // left button's bend. The swap is set before the host loads, outside any fixture, and is
    // turned off again at the end.
    headless::setButtonsSwapped(true);
    ASSERT_NE(host.load(), nullptr);
    core::PerformerEffect& p = host.plugin();
    p.setParameter(core::kParamMouseOn, 1.0f);
    p.setProgram(0);
    headless::setKeyDown(kRightButton, true);
    p.pollMouse();
    EXPECT_EQ(p.mouseEngine().left().held.load(), 1);
    EXPECT_EQ(p.mouseEngine().right().held.load(), 0);
    host.process();
    EXPECT_EQ(hex(host.takeMidi()), Messages{"E0 00 40 00"}) << "the left button's pitch bend";
    headless::setKeyDown(kRightButton, false);
    headless::setButtonsSwapped(false);
}

} // namespace
