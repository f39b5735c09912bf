// The computer-keyboard engine: what each key change sends, in which order, and that every
// release answers its press.
#include "EngineFixture.h"

#include <limits>

using namespace testing_host;

namespace {

constexpr int kA = 0x41;     // key 29, C3 in "Single manual"
constexpr int kS = 0x53;     // key 30, D3
constexpr int kD = 0x44;     // key 31, E3
constexpr int kSpace = 0x20; // sustain
constexpr int kLeft = 0x25;  // octave down
constexpr int kRight = 0x27; // octave up, the last key scanned
constexpr int kTilde = 0xC0; // key 0, the first key scanned
constexpr int32_t kAssignA = 243;
constexpr int32_t kAssignTilde = 214;

// A panel knob value that truncates to exactly `n` through x 127.
float velocityKnob(int n) {
    return (static_cast<float>(n) + 0.5f) / 127.0f;
}

class KeyboardEngineTest : public EngineFixture {
protected:
    static float transposeKnob(int semitones) {
        return 0.5f + (static_cast<float>(semitones) + 0.5f) / 72.0f;
    }
};

TEST_F(KeyboardEngineTest, TheTypicalEvent) {
    down(kA);
    EXPECT_EQ(block(), Messages{"90 3C 7F 00"});
    EXPECT_TRUE(block().empty()) << "a key that stays down sends nothing more";
    up(kA);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"});
    EXPECT_TRUE(block().empty());
}

TEST_F(KeyboardEngineTest, PanelVelocityAndTransposition) {
    setNotified(core::kParamVelocity, velocityKnob(100));
    down(kA);
    EXPECT_EQ(block(), Messages{"90 3C 64 00"});
    up(kA);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"});

    setNotified(core::kParamVelocity, 0.0f);
    down(kA);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"}) << "velocity 0 is sent as it is";
    up(kA);
    block();
}

TEST_F(KeyboardEngineTest, ChordsGoOutInKeyOrder) {
    down(kD);
    down(kA);
    down(kS);
    EXPECT_EQ(block(), (Messages{"90 3C 7F 00", "90 3E 7F 00", "90 40 7F 00"}));
    up(kS);
    up(kD);
    up(kA);
    EXPECT_EQ(block(), (Messages{"90 3C 00 00", "90 3E 00 00", "90 40 00 00"}));
}

TEST_F(KeyboardEngineTest, OctaveKeyActsOnKeysScannedAfterIt) {
    // The right arrow comes after the letters: in the same scan A still sounds unshifted.
    down(kA);
    down(kRight);
    EXPECT_EQ(block(), Messages{"90 3C 7F 00"});
    down(kS);
    EXPECT_EQ(block(), Messages{"90 4A 7F 00"}) << "D4 once the shift is held";
    up(kA);
    up(kS);
    up(kRight);
    EXPECT_EQ(block(), (Messages{"90 3C 00 00", "90 4A 00 00"}));

    // The first key scanned, made an octave-up key, shifts A in the same scan.
    plugin().setParameter(kAssignTilde, -4.0f);
    down(kTilde);
    down(kA);
    EXPECT_EQ(block(), Messages{"90 48 7F 00"});
    up(kTilde);
    up(kA);
    EXPECT_EQ(block(), Messages{"90 48 00 00"});
}

TEST_F(KeyboardEngineTest, ShiftsApplyAtNoteStartAndTheReleaseFollowsTheSentNote) {
    setNotified(core::kParamTranspose, transposeKnob(5));
    down(kRight);
    block();
    down(kA);
    EXPECT_EQ(block(), Messages{"90 4D 7F 00"}) << "60 + 12 + 5";
    up(kRight);
    setNotified(core::kParamTranspose, 0.5f);
    EXPECT_TRUE(block().empty());
    up(kA);
    EXPECT_EQ(block(), Messages{"90 4D 00 00"});
}

TEST_F(KeyboardEngineTest, OctaveUpAndDownTogetherCancel) {
    down(kLeft);
    down(kRight);
    block();
    EXPECT_EQ(plugin().keyboardEngine().octaveDown(), -12);
    EXPECT_EQ(plugin().keyboardEngine().octaveUp(), 12);
    down(kA);
    EXPECT_EQ(block(), Messages{"90 3C 7F 00"});
    up(kA);
    up(kLeft);
    up(kRight);
    block();
    EXPECT_EQ(plugin().keyboardEngine().octaveDown(), 0);
}

TEST_F(KeyboardEngineTest, SustainKeyIsController64) {
    down(kSpace);
    EXPECT_EQ(block(), Messages{"B0 40 7F 00"});
    up(kSpace);
    EXPECT_EQ(block(), Messages{"B0 40 00 00"});
}

TEST_F(KeyboardEngineTest, CodesBelowOctaveUpAreSilent) {
    plugin().setParameter(kAssignA, -5.0f);
    down(kA);
    EXPECT_TRUE(block().empty());
    up(kA);
    EXPECT_TRUE(block().empty());
}

TEST_F(KeyboardEngineTest, NotesOutOfRangeKeepTheirLowSevenBits) {
    plugin().setParameter(kAssignA, 120.0f);
    setNotified(core::kParamTranspose, 1.0f);
    down(kRight);
    down(kA);
    block();
    up(kA);
    up(kRight);
    block();
    down(kRight);
    block();
    down(kA);
    EXPECT_EQ(block(), Messages{"90 28 7F 00"}) << "120 + 12 + 36 = 168, sent as 40";
    up(kA);
    EXPECT_EQ(block(), Messages{"90 28 00 00"});
    up(kRight);
}

TEST_F(KeyboardEngineTest, OnlyTheCurrentStateCounts) {
    headless::setKeyState(kA, 0x0001); // pressed and released between two callbacks
    EXPECT_TRUE(block().empty());
    headless::setKeyState(kA, static_cast<int16_t>(0x8001)); // down, with the press bit
    EXPECT_EQ(block(), Messages{"90 3C 7F 00"});
    headless::setKeyState(kA, static_cast<int16_t>(0x8000));
    EXPECT_TRUE(block().empty());
    up(kA);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"});
}

TEST(KeyboardEngineStartTest, KeyAlreadyDownCountsAsAPress) {
    TestHost host;
    headless::setKeyDown(kA, true);
    ASSERT_NE(host.load(), nullptr);
    host.process();
    EXPECT_EQ(hex(host.takeMidi()), Messages{"90 3C 7F 00"});
    headless::setKeyDown(kA, false);
}

TEST_F(KeyboardEngineTest, SwitchedOffKeyboardHoldsItsNoteOffUntilSwitchedOn) {
    down(kA);
    block();
    setNotified(core::kParamKeyboardOn, 0.0f);
    up(kA);
    EXPECT_TRUE(block().empty());
    down(kS);
    EXPECT_TRUE(block().empty()) << "no key is polled";
    up(kS);
    setNotified(core::kParamKeyboardOn, 1.0f);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"});
}

TEST(KeyboardVelocityOffsetTest, VelocityOffsetFromTheMouseIsLimited) {
    // A screen 3333 pixels wide with "sens" at 0.99 gives one value unit per pixel.
    TestHost wide;
    headless::setScreenSize(3333, 1000);
    ASSERT_NE(wide.load(), nullptr);
    core::PerformerEffect& p = wide.plugin();
    auto notify = [&](int32_t index, float value) {
        p.setParameter(index, value);
        core::GroupItem item = p.findGroup(index);
        item.group->onChange(item.local);
    };
    notify(core::kParamMouseOn, 1.0f);
    notify(core::kParamSensitivity, 0.99f);
    notify(core::kParamLeftY, 8.0f); // "vel"
    notify(core::kParamVelocity, velocityKnob(100));
    struct Row {
        int travelUp;
        const char* noteOn;
    };
    for (Row r : {Row{40, "90 3C 7F 00"}, Row{-120, "90 3C 00 00"}, Row{10, "90 3C 6E 00"},
                  Row{0, "90 3C 64 00"}}) {
        headless::setCursor(500, 500);
        headless::setKeyDown(platform::kVkLeftButton, true);
        p.pollMouse();
        headless::setCursor(500, 500 - r.travelUp);
        p.pollMouse();
        headless::setKeyDown(kA, true);
        wide.process();
        EXPECT_EQ(hex(wide.takeMidi()), Messages{r.noteOn}) << r.travelUp;
        headless::setKeyDown(kA, false);
        headless::setKeyDown(platform::kVkLeftButton, false);
        p.pollMouse();
        wide.process();
        wide.takeMidi();
    }
}

// Hosts may set any float: a sum of extremes saturates to the end it tends to instead of
// wrapping to the other end of the velocity range.
TEST_F(KeyboardEngineTest, HostileVelocityAndOffsetSaturate) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    setNotified(core::kParamMouseOn, 1.0f);
    setNotified(core::kParamLeftY, 8.0f); // "vel"
    struct Row {
        float velo;
        float sens; // 0.5: 1.66 value units per pixel
        int travelUp;
        const char* noteOn;
    };
    const Row rows[] = {
        {kInf, 0.5f, 5, "90 3C 7F 00"},    {kInf, kInf, 10, "90 3C 7F 00"},
        {-kInf, kInf, -10, "90 3C 00 00"}, {1e30f, 1e30f, 10, "90 3C 7F 00"},
        {0.8f, -kInf, 10, "90 3C 00 00"},
    };
    for (const Row& r : rows) {
        setNotified(core::kParamVelocity, r.velo);
        setNotified(core::kParamSensitivity, r.sens);
        headless::setCursor(500, 500);
        down(platform::kVkLeftButton);
        plugin().pollMouse();
        headless::setCursor(500, 500 - r.travelUp);
        plugin().pollMouse();
        down(kA);
        EXPECT_EQ(block(), Messages{r.noteOn}) << r.velo << " " << r.sens << " " << r.travelUp;
        up(kA);
        up(platform::kVkLeftButton);
        plugin().pollMouse();
        block();
    }
}

// A note must never hang because its key's assignment changed while it sounded.
TEST_F(KeyboardEngineTest, ReleaseAnswersThePressWhateverTheAssignmentBecame) {
    struct Row {
        const char* change;
        float assignment;
    };
    for (Row r : {Row{"unassigned", -1.0f}, Row{"made sustain", -2.0f},
                  Row{"made octave up", -4.0f}, Row{"silenced", -5.0f}, Row{"given E3", 64.0f}}) {
        plugin().setParameter(kAssignA, 60.0f);
        down(kA);
        EXPECT_EQ(block(), Messages{"90 3C 7F 00"}) << r.change;
        plugin().setParameter(kAssignA, r.assignment);
        EXPECT_TRUE(block().empty()) << r.change;
        up(kA);
        EXPECT_EQ(block(), Messages{"90 3C 00 00"}) << r.change;
        EXPECT_EQ(plugin().keyboardEngine().octaveUp(), 0) << r.change;
    }
}

TEST_F(KeyboardEngineTest, ProgramSwitchWhileHeldStillReleasesTheNote) {
    down(kA);
    block();
    host.dispatch(vst::effSetProgram, 0, 3); // every key unassigned
    up(kA);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"});
    EXPECT_TRUE(block().empty());
}

TEST_F(KeyboardEngineTest, SpecialKeysReleaseWhatTheyPressed) {
    down(kSpace);
    down(kRight);
    EXPECT_EQ(block(), Messages{"B0 40 7F 00"});
    plugin().setParameter(270, 62.0f); // the space bar now plays D3
    plugin().setParameter(275, -1.0f); // the right arrow is unassigned
    up(kSpace);
    up(kRight);
    EXPECT_EQ(block(), Messages{"B0 40 00 00"}) << "the pedal comes up, no stray note-off";
    EXPECT_EQ(plugin().keyboardEngine().octaveUp(), 0) << "the shift does not stick";
}

} // namespace

namespace {

// Learning in the editor while a key sounds: cleared by a right-click or given another note,
// the key still answers its press when it comes up.
TEST_F(KeyboardEngineTest, KeyChangedByLearningWhileHeldStillSendsItsNoteOff) {
    groups::QwertyGroup& keys = plugin().qwertyGroup();
    constexpr int kKeyA = 29;
    down(kA);
    EXPECT_EQ(block(), Messages{"90 3C 7F 00"});
    keys.selectedKey.store(kKeyA);
    plugin().learnNote(64);
    EXPECT_EQ(plugin().getParameter(kAssignA), 64.0f);
    up(kA);
    EXPECT_EQ(block(), Messages{"90 3C 00 00"});

    down(kA);
    EXPECT_EQ(block(), Messages{"90 40 7F 00"});
    keys.rightButtonFlag.store(1);
    keys.setValue(kKeyA, 1.0f);
    keys.onChange(kKeyA); // a right-click on the key clears it
    keys.rightButtonFlag.store(0);
    EXPECT_EQ(plugin().getParameter(kAssignA), -1.0f);
    up(kA);
    EXPECT_EQ(block(), Messages{"90 40 00 00"});
}

} // namespace
