// The performer's key functions: velocity levels, accent, the latched octave, the latched
// sustain pedal and panic; what each sends, their limits, and that the performer's state
// lives outside the programs.
#include "EngineFixture.h"

#include "engine/KeyboardEngine.h"
#include "groups/KeyFunctions.h"

using namespace testing_host;

namespace {

constexpr int kA = 0x41;     // key 29, C3 in "Single manual"
constexpr int kS = 0x53;     // key 30, D3
constexpr int kSpace = 0x20; // key 56, sustain in "Single manual"
constexpr int kOne = 0x31;   // key 1, given a function by each test
constexpr int kTwo = 0x32;   // key 2
constexpr int kThree = 0x33; // key 3
constexpr int32_t kAssignOne = 215;
constexpr int32_t kAssignTwo = 216;
constexpr int32_t kAssignThree = 217;
constexpr int32_t kAssignA = 243;

float velocityKnob(int n) {
    return (static_cast<float>(n) + 0.5f) / 127.0f;
}

class KeyFunctionsTest : public EngineFixture {
protected:
    // Presses and releases `key`; the messages of both blocks.
    Messages tap(int key) {
        down(key);
        Messages sent = block();
        up(key);
        for (const std::string& m : block()) {
            sent.push_back(m);
        }
        return sent;
    }
    // The Note On that key A sends now, its note-off dropped.
    std::string playA() {
        down(kA);
        const Messages on = block();
        up(kA);
        block();
        return on.size() == 1 ? on[0] : "(" + std::to_string(on.size()) + " messages)";
    }
    const engine::KeyboardEngine& engine() { return plugin().keyboardEngine(); }
};

TEST_F(KeyFunctionsTest, EachFunctionsBytesAndItsEffectOnTheNextNote) {
    struct Row {
        groups::Assignment code;
        Messages tapped;  // press and release of the function's key
        const char* next; // key A's Note On afterwards
    };
    const Row rows[] = {
        {groups::kAssignSofter, {}, "90 3C 70 00"}, // 127 steps down to 112
        {groups::kAssignLouder, {}, "90 3C 7F 00"}, // already at the top
        {groups::kAssignAccent, {}, "90 3C 7F 00"}, // released: back to the knob
        {groups::kAssignOctaveDownLatched, {}, "90 30 7F 00"},
        {groups::kAssignOctaveUpLatched, {}, "90 48 7F 00"},
        {groups::kAssignSustainLatch, {"B0 40 7F 00"}, "90 3C 7F 00"},
        {groups::kAssignPanic, {"E0 00 40 00", "B0 7B 00 00"}, "90 3C 7F 00"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(groups::keyFunction(r.code)->label);
        plugin().setParameter(kAssignOne, static_cast<float>(r.code));
        EXPECT_EQ(tap(kOne), r.tapped);
        EXPECT_EQ(playA(), r.next);
        host.dispatch(vst::effSetProgram, 0, 0); // the performer's state starts anew
        block();
    }
}

TEST_F(KeyFunctionsTest, AccentPlaysNotesStartedWhileHeldAt127) {
    setNotified(core::kParamVelocity, velocityKnob(100));
    plugin().setParameter(kAssignOne, static_cast<float>(groups::kAssignAccent));
    down(kOne);
    block();
    EXPECT_EQ(playA(), "90 3C 7F 00");
    up(kOne);
    block();
    EXPECT_EQ(playA(), "90 3C 64 00");
}

TEST_F(KeyFunctionsTest, VelocityStepsThroughItsLevelsAndStopsAtBothEnds) {
    setNotified(core::kParamVelocity, velocityKnob(100));
    plugin().setParameter(kAssignOne, static_cast<float>(groups::kAssignSofter));
    plugin().setParameter(kAssignTwo, static_cast<float>(groups::kAssignLouder));
    // From the knob's 100 down past the softest level, then up past the loudest.
    const int down[] = {96, 80, 64, 49, 33, 16, 1, 1};
    for (int expected : down) {
        tap(kOne);
        EXPECT_EQ(engine().velocityLevel(), expected);
        char on[16];
        std::snprintf(on, sizeof on, "90 3C %02X 00", expected);
        EXPECT_EQ(playA(), on);
    }
    const int up[] = {16, 33, 49, 64, 80, 96, 112, 127, 127};
    for (int expected : up) {
        tap(kTwo);
        EXPECT_EQ(engine().velocityLevel(), expected);
    }
    EXPECT_EQ(playA(), "90 3C 7F 00");
    EXPECT_EQ(plugin().getParameter(core::kParamVelocity), velocityKnob(100))
        << "the knob and the program keep their value";

    // A knob at 0 sends its notes at 0 (note-offs); a step never goes below 1.
    host.dispatch(vst::effSetProgram, 0, 0);
    setNotified(core::kParamVelocity, 0.0f);
    tap(kOne);
    EXPECT_EQ(engine().velocityLevel(), 1);
}

TEST_F(KeyFunctionsTest, LatchedOctaveStopsAtFourAndKeepsNotesInRange) {
    plugin().setParameter(kAssignOne, static_cast<float>(groups::kAssignOctaveUpLatched));
    plugin().setParameter(kAssignTwo, static_cast<float>(groups::kAssignOctaveDownLatched));
    plugin().setParameter(kAssignA, 100.0f);
    // Key A held across the change ends with the Note Off of the note it started.
    down(kA);
    EXPECT_EQ(block(), Messages{"90 64 7F 00"});
    for (int i = 0; i < 5; ++i) {
        tap(kOne);
    }
    EXPECT_EQ(engine().latchedOctave(), 4);
    up(kA);
    EXPECT_EQ(block(), Messages{"90 64 00 00"});
    // 100 + 48 would leave 0-127: it plays in the highest octave that stays in, 124.
    EXPECT_EQ(playA(), "90 7C 7F 00");
    plugin().setParameter(kAssignA, 60.0f);
    EXPECT_EQ(playA(), "90 6C 7F 00") << "60 + 48";

    for (int i = 0; i < 9; ++i) {
        tap(kTwo);
    }
    EXPECT_EQ(engine().latchedOctave(), -4);
    EXPECT_EQ(playA(), "90 0C 7F 00") << "60 - 48";
    plugin().setParameter(kAssignA, 20.0f);
    EXPECT_EQ(playA(), "90 08 7F 00") << "20 - 12: the lowest octave that stays in";
    plugin().setParameter(kAssignA, 5.0f);
    EXPECT_EQ(playA(), "90 05 7F 00") << "no octave down stays in: as it is";
}

TEST_F(KeyFunctionsTest, SustainLatchTogglesAndAProgramSwitchReleasesIt) {
    plugin().setParameter(kAssignOne, static_cast<float>(groups::kAssignSustainLatch));
    plugin().setParameter(kAssignTwo, static_cast<float>(groups::kAssignOctaveUpLatched));
    EXPECT_EQ(tap(kOne), Messages{"B0 40 7F 00"});
    EXPECT_TRUE(engine().sustainLatched());
    EXPECT_EQ(tap(kOne), Messages{"B0 40 00 00"});
    EXPECT_FALSE(engine().sustainLatched());

    plugin().setParameter(kAssignThree, static_cast<float>(groups::kAssignSofter));
    EXPECT_EQ(tap(kOne), Messages{"B0 40 7F 00"});
    tap(kTwo);
    tap(kThree);
    host.dispatch(vst::effSetProgram, 0, 1);
    EXPECT_EQ(block(), Messages{"B0 40 00 00"}) << "the latched pedal comes up with the switch";
    EXPECT_FALSE(engine().sustainLatched());
    EXPECT_EQ(engine().latchedOctave(), 0);
    host.dispatch(vst::effSetProgram, 0, 0);
    EXPECT_TRUE(block().empty()) << "nothing latched: nothing to release";
    EXPECT_EQ(plugin().program(0).values[core::kParamVelocity], 1.0f)
        << "the stored program keeps the knob's velocity";
    EXPECT_EQ(plugin().program(0).values[core::kParamTranspose], 0.5f);
    EXPECT_EQ(playA(), "90 3C 7F 00") << "the knob's velocity and octave 0 again";
    EXPECT_EQ(tap(kOne), Messages{"B0 40 7F 00"}) << "the next press latches anew";

    // A reset (suspend and resume) and a state load start the performance anew too.
    host.dispatch(vst::effMainsChanged, 0, 0);
    host.dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_EQ(block(), Messages{"B0 40 00 00"});
    tap(kOne);
    tap(kTwo);
    core::ProgramSlot slots[core::kNumPrograms];
    for (int32_t p = 0; p < core::kNumPrograms; ++p) {
        slots[p] = plugin().program(p);
    }
    plugin().replacePrograms(slots, 0);
    EXPECT_EQ(block(), Messages{"B0 40 00 00"});
    EXPECT_EQ(engine().latchedOctave(), 0);
}

TEST_F(KeyFunctionsTest, PanicEndsNotesPedalBendAndMouseAndHeldKeysStaySilent) {
    setNotified(core::kParamMouseOn, 1.0f); // left Y: bend, right Y: mod
    headless::setCursor(400, 300);
    plugin().setParameter(kAssignOne, static_cast<float>(groups::kAssignSustainLatch));
    plugin().setParameter(kAssignTwo, static_cast<float>(groups::kAssignPanic));
    down(platform::kVkLeftButton);
    down(platform::kVkRightButton);
    plugin().pollMouse();
    headless::setCursor(400, 290);
    plugin().pollMouse();
    tap(kOne);
    down(kA);
    down(kS);
    block();

    down(kTwo);
    EXPECT_EQ(block(), (Messages{"E0 2E 48 00", "B0 01 10 00", // the mouse's travel, as before
                                 "90 3C 00 00", "90 3E 00 00", "B0 40 00 00", "E0 00 40 00",
                                 "B0 01 00 00", "B0 7B 00 00"}));
    EXPECT_FALSE(engine().sustainLatched());
    EXPECT_TRUE(block().empty()) << "held keys and buttons do not start again";
    up(kTwo);
    up(kA);
    up(kS);
    EXPECT_TRUE(block().empty()) << "their Note Offs went out with the panic";
    up(platform::kVkLeftButton);
    plugin().pollMouse();
    EXPECT_TRUE(block().empty());
    EXPECT_EQ(tap(kS), (Messages{"90 3E 7F 00", "90 3E 00 00"})) << "pressed again, it plays";
}

TEST_F(KeyFunctionsTest, TheEditorsPanicActsWithTheKeyboardOff) {
    down(kA);
    block();
    setNotified(core::kParamKeyboardOn, 0.0f);
    plugin().panic();
    EXPECT_EQ(block(), (Messages{"90 3C 00 00", "E0 00 40 00", "B0 7B 00 00"}));
    setNotified(core::kParamKeyboardOn, 1.0f);
    up(kA);
    EXPECT_TRUE(block().empty());
}

// Every message goes out on the panel's channel; what sounds when it changes ends where it
// started: key notes, the pedal, the on-screen piano's note and the mouse's controller.
TEST_F(KeyFunctionsTest, TheChannelCarriesEveryMessageAndWhatSoundsEndsWhereItStarted) {
    setNotified(core::kParamMouseOn, 1.0f); // right Y: mod
    headless::setCursor(400, 300);
    down(platform::kVkRightButton);
    plugin().pollMouse();
    headless::setCursor(400, 290);
    plugin().pollMouse();
    down(kA);
    down(kSpace);
    plugin().pianoNoteOn(64);
    EXPECT_EQ(block(), (Messages{"90 40 7F 00", "B0 01 10 00", "90 3C 7F 00", "B0 40 7F 00"}));

    plugin().setParameter(core::kParamMidiChannel, 5.0f); // as a host automates it
    up(kA);
    up(kSpace);
    EXPECT_EQ(block(), (Messages{"B0 01 00 00", "B4 01 10 00", "90 3C 00 00", "B0 40 00 00"}));
    plugin().pianoNoteOff(64);
    down(kS);
    EXPECT_EQ(block(), (Messages{"90 40 00 00", "B4 01 10 00", "94 3E 7F 00"}));
    plugin().pianoNoteOn(65);
    plugin().panic();
    EXPECT_EQ(block(), (Messages{"94 41 7F 00", "B4 01 10 00", "94 3E 00 00", "94 41 00 00",
                                 "E4 00 40 00", "B4 01 00 00", "B4 7B 00 00"}));
    plugin().pianoNoteOff(65);
    EXPECT_EQ(block(), (Messages{"94 41 00 00"})) << "the piano's own note-off, still in place";
}

TEST_F(KeyFunctionsTest, TheChannelIsAWholeNumberFrom1To16) {
    struct Row {
        float value;
        const char* noteOn;
    };
    for (Row r : {Row{1.0f, "90 3C 7F 00"}, Row{16.0f, "9F 3C 7F 00"}, Row{9.7f, "98 3C 7F 00"},
                  Row{0.0f, "90 3C 7F 00"}, Row{17.0f, "9F 3C 7F 00"}, Row{-3.0f, "90 3C 7F 00"}}) {
        setNotified(core::kParamMidiChannel, r.value);
        EXPECT_EQ(playA(), r.noteOn) << r.value;
    }
}

} // namespace
