// Programs and parameters as the host stores and switches them: defaults, factory presets,
// save-on-switch, copies, names and the display texts.
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace testing_host;

namespace {

// Each test gets a fresh instance loaded through TestHost; programName reads one stored program's
// name through the dispatcher and expects the call to answer 1.
class ProgramStoreTest : public ::testing::Test {
protected:
    // A failed assertion here ends SetUp, and gtest then skips the test body, so no test runs
    // against a null effect.
    void SetUp() override { ASSERT_NE(host.load(), nullptr); }
    core::PerformerEffect& plugin() { return host.plugin(); }
    std::string programName(int32_t index) {
        // Starting empty means a call that writes nothing yields an empty name, not stack bytes.
        char name[64] = "";
        EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, index, 0, name), 1);
        return name;
    }
    TestHost host;
};

TEST_F(ProgramStoreTest, NewInstancePlaysSingleManual) {
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 0);
    const std::string names[] = {"Single manual", "Double manual", "Semitones"};
    // Only programs 0 to 2 are named presets; slots 3 to 9 must read "unused".
    for (int32_t p = 0; p < 10; ++p) {
        EXPECT_EQ(programName(p), p < 3 ? names[p] : "unused");
    }
    struct Row {
        int32_t index;
        float value;
    };
    // Each row pairs a parameter index with its expected value in program 0, e.g. index 243 holds
    // 60, which the display test below names C3; streaming r.index tells which row failed.
    for (Row r : {Row{243, 60}, Row{230, 61}, Row{253, 77}, Row{270, -2}, Row{273, -3},
                  Row{275, -4}, Row{232, -1}, Row{214, -1}, Row{136, 1.0f}, Row{138, 0.5f},
                  Row{142, 1.0f}, Row{143, 0.0f}, Row{145, 0.5f}, Row{148, 0.0f}, Row{149, 1.0f},
                  Row{150, 0.0f}, Row{151, 2.0f}, Row{0, 0.0f}, Row{152, 0.0f}}) {
        EXPECT_EQ(plugin().getParameter(r.index), r.value) << r.index;
    }
}

TEST_F(ProgramStoreTest, PresetProgramsHoldTheirLayouts) {
    struct Row {
        int32_t program;
        int32_t index;
        float value;
    };
    // Rows are grouped by program, so consecutive rows re-select the same program, which saves and
    // reloads the live values without changing them.
    const Row rows[] = {
        {1, 256, 36}, {1, 229, 59}, {1, 243, -1}, {1, 215, 58}, {1, 265, 52},
        {1, 270, -2}, {2, 214, 36}, {2, 270, 92}, {2, 275, 97}, {2, 243, 65},
    };
    for (const Row& r : rows) {
        host.dispatch(vst::effSetProgram, 0, r.program);
        EXPECT_EQ(plugin().getParameter(r.index), r.value) << r.program << "/" << r.index;
    }
    for (int32_t p = 0; p < 10; ++p) {
        const core::ProgramSlot& slot = plugin().program(p);
        EXPECT_EQ(slot.values[136], 1.0f) << "panel defaults in program " << p;
        EXPECT_EQ(slot.values[151], 2.0f) << "panel defaults in program " << p;
        EXPECT_EQ(slot.values[core::kParamMidiChannel], 1.0f) << "channel 1 in program " << p;
        // The unnamed programs must hold -1 in every QWERTY assignment slot; ASSERT stops at the
        // first bad slot instead of reporting each key.
        if (p >= 3) {
            for (int32_t i = core::kAssignmentFirst;
                 i < core::kAssignmentFirst + groups::QwertyGroup::kKeyCount; ++i) {
                ASSERT_EQ(slot.values[i], -1.0f) << p << "/" << i;
            }
        }
    }
}

TEST_F(ProgramStoreTest, SwitchingSavesTheLiveValuesIntoTheOutgoingProgram) {
    // 0.25 is a live value in program 0: it comes back after the round trip through program 1 only
    // if the switch saved it into program 0 first.
    plugin().setParameter(136, 0.25f);
    host.dispatch(vst::effSetProgram, 0, 1);
    EXPECT_EQ(plugin().getParameter(136), 1.0f);
    host.dispatch(vst::effSetProgram, 0, 0);
    EXPECT_EQ(plugin().getParameter(136), 0.25f);
}

TEST_F(ProgramStoreTest, CopyTakesTheStoredRecordNotTheLiveValues) {
    plugin().setParameter(136, 0.25f);
    // Copying program 0 into slot 5 takes its stored record, so index 136 arrives as 1.0, not the
    // live 0.25; the name and index 243 come along too.
    EXPECT_EQ(host.dispatch(vst::effCopyProgram, 5), 1);
    EXPECT_EQ(plugin().program(5).values[136], 1.0f);
    EXPECT_STREQ(plugin().program(5).name, "Single manual");
    EXPECT_EQ(plugin().program(5).values[243], 60.0f);
}

// Counts the setParameter calls a program switch makes: each shows its value in the view.
class CountingEffect : public core::PerformerEffect, private core::ValueView {
public:
    // No host is given; the effect registers itself as its own value view, so every shown value
    // increments sets.
    CountingEffect() : PerformerEffect(nullptr) { setValueView(this); }
    void showValue(int32_t, float) override { ++sets; }
    int sets = 0;
};

TEST(ProgramSwitchTest, SelectingTheCurrentProgramSavesAndNotifiesWithoutSetting) {
    TestHost host;
    CountingEffect effect;
    effect.setProgram(1);
    // A switch from program 0 to program 1 is expected to show 277 values.
    EXPECT_EQ(effect.sets, 277) << "a switch to another program sets every parameter";
    effect.sets = 0;
    effect.setParameter(136, 0.5f);
    // Re-selecting the current program shows nothing new, so sets stays at the 1 from
    // setParameter. The live 0.5 is saved, and the panel group still reads velocity 63.
    effect.setProgram(1);
    EXPECT_EQ(effect.sets, 1);
    EXPECT_EQ(effect.program(1).values[136], 0.5f) << "the live value was saved";
    EXPECT_EQ(effect.panelGroup().velocity(), 63) << "every item was notified";
}

// A VST 2.x host keeps a session as the values of the parameters by index, and restores them
// into a new instance the same way. A session of a version with one parameter fewer leaves
// the last parameter at the instance's own value; one of a version with one more sets every
// parameter this version has, and the index beyond them changes nothing.
TEST(ProgramRestoreByIndexTest, FewerOrMoreParametersThanThisVersionHas) {
    TestHost saving;
    vst::AEffect* source = saving.load();
    ASSERT_NE(source, nullptr);
    // Program 2 plus a changed last parameter makes every value in the session differ from a new
    // instance's.
    saving.dispatch(vst::effSetProgram, 0, 2); // "Semitones": every key differs from program 0
    source->setParameter(source, core::kNumParams - 1, 3.0f); // the last parameter differs too
    std::vector<float> session;
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        session.push_back(source->getParameter(source, i));
    }
    ASSERT_EQ(session[275], 97.0f);
    for (int32_t count : {core::kNumParams - 1, core::kNumParams + 1}) {
        SCOPED_TRACE(std::to_string(count) + " parameters in the session");
        std::vector<float> stored(session.begin(), session.end());
        // Padding with 0.75 adds one value at index kNumParams in the longer case; the shorter
        // case simply drops the last value.
        stored.resize(static_cast<size_t>(count), 0.75f);
        TestHost restoring;
        vst::AEffect* effect = restoring.load();
        ASSERT_NE(effect, nullptr);
        const float lastOfItsOwn = effect->getParameter(effect, core::kNumParams - 1);
        ASSERT_EQ(lastOfItsOwn, 1.0f); // the MIDI channel: a new program's 1
        for (int32_t i = 0; i < count; ++i) {
            effect->setParameter(effect, i, stored[static_cast<size_t>(i)]);
        }
        for (int32_t i = 0; i < core::kNumParams; ++i) {
            // Indices the session covers take its values. In the shorter case, index kNumParams-1
            // keeps the instance's 1.0.
            const float expected = i < count ? stored[static_cast<size_t>(i)] : lastOfItsOwn;
            ASSERT_EQ(effect->getParameter(effect, i), expected) << i;
        }
        // The extra 0.75 written past the last index must read back as 0.0, so it changed nothing.
        EXPECT_EQ(effect->getParameter(effect, core::kNumParams), 0.0f);
        // Leaving program 0 and returning reloads its stored record. The last value proves the
        // restored one was saved there: 1.0 for the shorter session, the session's 3.0 for the
        // longer.
        restoring.dispatch(vst::effSetProgram, 0, 1);
        restoring.dispatch(vst::effSetProgram, 0, 0);
        EXPECT_EQ(effect->getParameter(effect, core::kNumParams - 1),
                  count < core::kNumParams ? lastOfItsOwn : session[core::kNumParams - 1])
            << "kept in its program through a switch";
    }
}

TEST_F(ProgramStoreTest, RenameIsVisibleThroughBothNameCalls) {
    char name[] = "Lead layout";
    host.dispatch(vst::effSetProgramName, 0, 0, name);
    char current[64];
    host.dispatch(vst::effGetProgramName, 0, 0, current);
    EXPECT_STREQ(current, "Lead layout");
    EXPECT_EQ(programName(0), "Lead layout");

    // Longer names are cut to their first 23 characters.
    char longName[] = "a program name well over twenty-three characters";
    host.dispatch(vst::effSetProgramName, 0, 0, longName);
    EXPECT_EQ(programName(0), std::string(longName, 23));
}

TEST_F(ProgramStoreTest, SwitchClearsTheLearningSelection) {
    // selectedKey is atomic, so it is set and read through store and load.
    plugin().qwertyGroup().selectedKey.store(15);
    host.dispatch(vst::effSetProgram, 0, 2);
    EXPECT_EQ(plugin().qwertyGroup().selectedKey.load(), -1);
}

TEST_F(ProgramStoreTest, ParameterTextsThroughTheDispatcher) {
    struct Row {
        int32_t opcode;
        int32_t index;
        const char* text;
    };
    // Display texts are eight characters wide, e.g. 60 gives "60.00000". Index 243 and index 36
    // are both named C3, and index 243's label is three spaces.
    const Row rows[] = {
        {vst::effGetParamDisplay, 136, "1.000000"}, {vst::effGetParamDisplay, 243, "60.00000"},
        {vst::effGetParamDisplay, 214, "-1.00000"}, {vst::effGetParamDisplay, 138, "0.500000"},
        {vst::effGetParamName, 243, "C3"},          {vst::effGetParamLabel, 243, "   "},
        {vst::effGetParamName, 136, "velo"},        {vst::effGetParamName, 139, "sustain"},
        {vst::effGetParamLabel, 139, "sus"},        {vst::effGetParamName, 36, "C3"},
        {vst::effGetParamLabel, 36, "keytop"},      {vst::effGetParamLabel, 208, "spacebar"},
        {vst::effGetParamName, 270, "sus"},
    };
    for (const Row& r : rows) {
        char text[64];
        // Filling with 'x' keeps leftover bytes from passing as an answer the call never wrote.
        std::memset(text, 'x', sizeof text);
        host.dispatch(r.opcode, r.index, 0, text);
        EXPECT_STREQ(text, r.text) << r.opcode << "/" << r.index;
    }
}

TEST(Float2StringTest, EightCharactersWithTruncatedFraction) {
    struct Row {
        float value;
        const char* text;
    };
    // float2string fills eight characters and truncates the fraction. 0.7f is stored just below
    // 0.7 and shows 0.699999. 1234567 keeps a trailing point, and 12345678 fills all eight digits.
    // 1e9, -1e8 and infinity are expected to show " Huge!  ".
    for (Row r :
         {Row{1.0f, "1.000000"}, Row{0.5f, "0.500000"}, Row{60.0f, "60.00000"},
          Row{127.0f, "127.0000"}, Row{-1.0f, "-1.00000"}, Row{0.7f, "0.699999"},
          Row{-4.0f, "-4.00000"}, Row{0.0f, "0.000000"}, Row{1234567.0f, "1234567."},
          Row{12345678.0f, "12345678"}, Row{-9999999.0f, "-9999999"}, Row{1e9f, " Huge!  "},
          Row{-1e8f, " Huge!  "}, Row{std::numeric_limits<float>::infinity(), " Huge!  "}}) {
        char text[16];
        std::memset(text, 'x', sizeof text);
        vst::AudioEffectX::float2string(r.value, text);
        EXPECT_STREQ(text, r.text) << r.value;
    }
}

} // namespace
