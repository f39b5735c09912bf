// The plug-in as a host meets it: the module entry, the AEffect record and the answers to
// the dispatcher's opcodes.
#include "DeclaredRecord.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testing_host;

namespace {

// Each test starts from a freshly loaded instance, and a null answer from load ends the test in
// SetUp before its body runs, so the bodies use the instance without checking it.
class BoundaryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.load(false), nullptr); }
    TestHost host;
};

// With a version answer of 0 the entry must return null. The call log, which takeCalls empties and
// returns, must then hold only the one version question, so the plug-in asked nothing else before
// giving up.
TEST(ModuleEntryTest, HostWithoutVersionGetsNoInstance) {
    TestHost host;
    host.versionAnswer = 0;
    EXPECT_EQ(host.load(), nullptr);
    auto calls = host.takeCalls();
    ASSERT_EQ(calls.size(), 1u) << "only the version question may reach the host";
    EXPECT_EQ(calls[0].opcode, vst::audioMasterVersion);
}

TEST_F(BoundaryTest, RecordDeclaresASynthWithoutAudio) {
    vst::AEffect* e = host.edition().getAeffect();
    declared_record::expectDeclaredRecord(e);
    // The record's object field must point back at the edition that owns it.
    EXPECT_EQ(e->object, &host.edition());
}

TEST_F(BoundaryTest, FixedAnswers) {
    struct Row {
        int32_t opcode;
        int32_t index;
        intptr_t answer;
    };
    // Each row is dispatched with its opcode and index only, and the result is compared with the
    // row's answer. The message names the opcode, so a failing row can be found among the rest.
    // Opcode 80 has no named constant here and is expected to answer 0.
    const Row rows[] = {
        {vst::effGetProgram, 0, 0},
        {vst::effGetVu, 0, 0},
        {vst::effIdentify, 0, vst::fourCharCode('N', 'v', 'E', 'f')},
        {vst::effGetChunk, 0, 0},
        {vst::effCanBeAutomated, 17, 1},
        {vst::effCanBeAutomated, 275, 1},
        {vst::effGetNumProgramCategories, 0, 1},
        {vst::effConnectInput, 0, 1},
        {vst::effConnectOutput, 0, 1},
        {vst::effGetPlugCategory, 0, 2},
        {vst::effSetBlockSizeAndSampleRate, 0, 1},
        {vst::effGetVendorVersion, 0, 1},
        {vst::effKeysRequired, 0, 0},
        {vst::effGetVstVersion, 0, 2200},
        {vst::effGetCurrentMidiProgram, 0, -1},
        {vst::effGetTailSize, 0, 0},
        {vst::effEditDraw, 0, 0},
        {vst::effEditTop, 0, 0},
        {80, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(host.dispatch(r.opcode, r.index), r.answer) << "opcode " << r.opcode;
    }
}

TEST_F(BoundaryTest, NamesOfTheProduct) {
    struct Row {
        int32_t opcode;
        const char* text;
    };
    for (Row r : {Row{vst::effGetEffectName, "Zabrin"}, Row{vst::effGetVendorString, "Ovindu"},
                  Row{vst::effGetProductString, "Zabrin VST"}}) {
        char buffer[256];
        // Filling with 'x' first means the comparison passes only if the answer writes its own
        // terminator; without one the text would run on into the x's.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(host.dispatch(r.opcode, 0, 0, buffer), 1);
        EXPECT_STREQ(buffer, r.text);
    }
}

TEST_F(BoundaryTest, CanDoConfirmsExactlySixCapabilities) {
    for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                            "receiveVstMidiEvent", "receiveVstTimeInfo", "conformsToWindowRules"}) {
        EXPECT_EQ(host.dispatch(vst::effCanDo, 0, 0, const_cast<char*>(yes)), 1) << yes;
    }
    // Matching is exact: a changed capital, a trailing space, a plural, an empty string and
    // unlisted capabilities all answer -1.
    for (const char* no : {"SendVstEvents", "", "sendVstEvents ", "receiveVstMidiEvents", "offline",
                           "midiProgramNames"}) {
        EXPECT_EQ(host.dispatch(vst::effCanDo, 0, 0, const_cast<char*>(no)), -1) << no;
    }
}

TEST_F(BoundaryTest, OutputPropertiesAnswerZeroAndWriteNothing) {
    vst::VstPinProperties p;
    // The 0x5A fill makes any write visible: after four indices, including the far one 100, every
    // byte must still hold it, and ASSERT stops at the first changed byte.
    std::memset(&p, 0x5A, sizeof p);
    for (int32_t index : {0, 1, 2, 100}) {
        EXPECT_EQ(host.dispatch(vst::effGetOutputProperties, index, 0, &p), 0);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(&p);
    for (size_t i = 0; i < sizeof p; ++i) {
        ASSERT_EQ(bytes[i], 0x5A) << "byte " << i;
    }
}

TEST_F(BoundaryTest, ResumeAsksForMidiOnceAndSuspendDoesNothing) {
    // Drains the calls made while loading, so that only what resume and suspend send is counted.
    host.takeCalls();
    EXPECT_EQ(host.dispatch(vst::effMainsChanged, 0, 1), 0);
    auto calls = host.takeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, vst::audioMasterWantMidi);
    EXPECT_EQ(calls[0].value, 1);
    EXPECT_EQ(host.dispatch(vst::effMainsChanged, 0, 0), 0);
    EXPECT_TRUE(host.takeCalls().empty());
}

TEST_F(BoundaryTest, ProgramNumbersOutsideTheBankAreIgnored) {
    // Selecting program 2 first makes a rejected number visible, because the current program must
    // still read 2. The value 10 is one past the last of the ten programs.
    host.dispatch(vst::effSetProgram, 0, 2);
    for (intptr_t bad : {intptr_t{10}, intptr_t{-1}, intptr_t{1000}}) {
        host.dispatch(vst::effSetProgram, 0, bad);
        EXPECT_EQ(host.dispatch(vst::effGetProgram), 2);
    }
    // The preset text shows whether either rejected index wrote into the buffer.
    char name[64] = "untouched";
    EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, 10, 0, name), 0);
    EXPECT_EQ(host.dispatch(vst::effGetProgramNameIndexed, -1, 0, name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(host.dispatch(vst::effCopyProgram, 10), 0);
    EXPECT_EQ(host.dispatch(vst::effCopyProgram, -1), 0);
}

TEST_F(BoundaryTest, ProcessEventsAnswersOneAndChangesNothing) {
    vst::VstMidiEvent note{};
    note.type = vst::kVstMidiType;
    note.byteSize = 24;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    vst::VstEvents events{};
    events.numEvents = 1;
    // A single note-on with status 0x90, note 60 and velocity 100 is handed in. The answer must be
    // 1, parameter 243 must keep its value, and after resume one processed block must send no
    // MIDI.
    events.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
    const float before = host.plugin().getParameter(243);
    EXPECT_EQ(host.dispatch(vst::effProcessEvents, 0, 0, &events), 1);
    EXPECT_EQ(host.plugin().getParameter(243), before);
    host.dispatch(vst::effMainsChanged, 0, 1);
    host.process();
    EXPECT_TRUE(host.takeMidi().empty());
}

TEST_F(BoundaryTest, NullTextPointersAreIgnored) {
    // Each opcode receives a null pointer, and the test passes by not crashing. It then checks
    // that the instance still answers a program name normally.
    for (int32_t opcode :
         {vst::effSetProgramName, vst::effGetProgramName, vst::effGetParamLabel,
          vst::effGetParamDisplay, vst::effGetParamName, vst::effGetProgramNameIndexed,
          vst::effGetEffectName, vst::effGetVendorString, vst::effGetProductString, vst::effCanDo,
          vst::effEditGetRect, vst::effGetOutputProperties}) {
        host.dispatch(opcode, 0, 0, nullptr);
    }
    char name[64];
    host.dispatch(vst::effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Single manual");
}

TEST_F(BoundaryTest, CloseDeletesTheInstanceAndAnswersOne) {
    // Only the answer is checked here.
    EXPECT_EQ(host.dispatch(vst::effClose), 1);
}

} // namespace
