// The real DLL as a host meets it before anything plays: the module's exports and imports,
// the AEffect record, the dispatcher's answers, the capabilities, the program and parameter
// texts and the host calls made while loading and switching on.
#include "DeclaredRecord.h"
#include "PluginFixture.h"

#include "core/ProgramSlot.h"

#include <windows.h>

#include <cstring>
#include <set>

using namespace wine_test;

namespace {

// DispatcherAnswers reads this bit to choose the expected key-down and key-up answers: -1 with an
// editor, 0 without.
constexpr int32_t kHasEditor = vst::effFlagsHasEditor;

// Reads the loaded image's PE headers in memory. e_lfanew leads to the NT headers, and their data
// directories give the relative addresses of the export and import tables, each added to the
// module's base.
TEST(ModuleTest, ExportsOnlyMainAndImportsOnlySystemLibraries) {
    host::PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.load(besideTestProgram("zabrin.dll"), error)) << error;
    auto* base = static_cast<const uint8_t*>(library.handle());
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY* dirs = nt->OptionalHeader.DataDirectory;

    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        base + dirs[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    EXPECT_STREQ(reinterpret_cast<const char*>(base + names[0]), "main");

    // A statically linked DLL: no compiler runtime beside it, only what every Windows has.
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL",   "GDI32.DLL",
                                          "MSVCRT.DLL",   "ADVAPI32.DLL", "MSIMG32.DLL"};
    auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        base + dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    // The import descriptors end with an entry whose Name is 0.
    for (; import->Name != 0; ++import) {
        std::string name = reinterpret_cast<const char*>(base + import->Name);
        // DLL names are compared without regard to case, so each name is upper-cased before the
        // lookup in the set.
        for (char& c : name) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(system.count(name)) << "imports " << name;
    }
}

// With versionAnswer 0 the host answers the version question with 0. create must then return null,
// and the recorder must hold that one question, made without an effect.
TEST(ModuleTest, HostWithoutVersionGetsNull) {
    host::PluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.load(besideTestProgram("zabrin.dll"), error)) << error;
    host::HostRecorder recorder;
    recorder.versionAnswer = 0;
    EXPECT_EQ(host::PluginInstance::create(library.entry(), recorder), nullptr);
    const auto calls = recorder.takeCalls();
    ASSERT_EQ(calls.size(), 1u) << "nothing may be made after the version question";
    EXPECT_EQ(calls[0].opcode, vst::audioMasterVersion);
    EXPECT_FALSE(calls[0].withEffect);
}

class DeclarationTest : public PluginTest {};

// The calls were recorded while the fixture loaded the plug-in and switched it on. The first call
// must be the version question, and every later call must carry the effect.
TEST_F(DeclarationTest, MainAsksTheVersionFirstWithoutAnEffect) {
    const auto calls = recorder.takeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].opcode, vst::audioMasterVersion);
    EXPECT_FALSE(calls[0].withEffect);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_TRUE(calls[i].withEffect) << "call " << i << ", opcode " << calls[i].opcode;
    }
}

TEST_F(DeclarationTest, RecordDeclaresASynthWithoutAudio) {
    declared_record::expectDeclaredRecord(plugin->effect());
}

TEST_F(DeclarationTest, DispatcherAnswers) {
    const bool editor = (plugin->effect()->flags & kHasEditor) != 0;
    vst::VstEvents noEvents{};
    // value is the dispatcher's integer argument and opt its float. usesEvents points ptr at an
    // empty VstEvents instead of the buffer.
    struct Row {
        const char* what;
        int32_t opcode;
        int32_t index;
        intptr_t value;
        float opt;
        intptr_t answer;
        bool usesEvents = false;
    };
    const Row rows[] = {
        {"effOpen", vst::effOpen, 0, 0, 0, 0},
        {"effSetProgram", vst::effSetProgram, 0, 0, 0, 0},
        {"effGetProgram", vst::effGetProgram, 0, 0, 0, 0},
        {"effSetProgramName", vst::effSetProgramName, 0, 0, 0, 0},
        {"effGetProgramName", vst::effGetProgramName, 0, 0, 0, 0},
        {"effGetParamLabel", vst::effGetParamLabel, 136, 0, 0, 0},
        {"effGetParamDisplay", vst::effGetParamDisplay, 136, 0, 0, 0},
        {"effGetParamName", vst::effGetParamName, 136, 0, 0, 0},
        {"effGetVu", vst::effGetVu, 0, 0, 0, 0},
        {"effSetSampleRate", vst::effSetSampleRate, 0, 0, 44100.0f, 0},
        {"effSetBlockSize", vst::effSetBlockSize, 0, 256, 0, 0},
        {"effMainsChanged on", vst::effMainsChanged, 0, 1, 0, 0},
        {"effMainsChanged off", vst::effMainsChanged, 0, 0, 0, 0},
        {"effEditIdle", vst::effEditIdle, 0, 0, 0, 0},
        {"effEditDraw", vst::effEditDraw, 0, 0, 0, 0},
        {"effEditTop", vst::effEditTop, 0, 0, 0, 0},
        {"effIdentify", vst::effIdentify, 0, 0, 0, vst::fourCharCode('N', 'v', 'E', 'f')},
        {"effGetChunk", vst::effGetChunk, 0, 0, 0, 0},
        {"effSetChunk", vst::effSetChunk, 0, 16, 0, 0},
        {"effProcessEvents", vst::effProcessEvents, 0, 0, 0, 1, true},
        {"effCanBeAutomated 0", vst::effCanBeAutomated, 0, 0, 0, 1},
        {"effCanBeAutomated 275", vst::effCanBeAutomated, 275, 0, 0, 1},
        {"effGetNumProgramCategories", vst::effGetNumProgramCategories, 0, 0, 0, 1},
        {"effGetProgramNameIndexed 9", vst::effGetProgramNameIndexed, 9, 0, 0, 1},
        {"effGetProgramNameIndexed 10", vst::effGetProgramNameIndexed, 10, 0, 0, 0},
        {"effGetProgramNameIndexed -1", vst::effGetProgramNameIndexed, -1, 0, 0, 0},
        {"effCopyProgram 10", vst::effCopyProgram, 10, 0, 0, 0},
        {"effConnectInput", vst::effConnectInput, 0, 1, 0, 1},
        {"effConnectOutput", vst::effConnectOutput, 0, 1, 0, 1},
        {"effGetInputProperties", vst::effGetInputProperties, 0, 0, 0, 0},
        {"effGetOutputProperties 0", vst::effGetOutputProperties, 0, 0, 0, 0},
        {"effGetOutputProperties 7", vst::effGetOutputProperties, 7, 0, 0, 0},
        {"effGetPlugCategory", vst::effGetPlugCategory, 0, 0, 0, vst::kPlugCategSynth},
        {"effSetBlockSizeAndSampleRate", vst::effSetBlockSizeAndSampleRate, 0, 512, 48000.0f, 1},
        {"effGetEffectName", vst::effGetEffectName, 0, 0, 0, 1},
        {"effGetVendorString", vst::effGetVendorString, 0, 0, 0, 1},
        {"effGetProductString", vst::effGetProductString, 0, 0, 0, 1},
        {"effGetVendorVersion", vst::effGetVendorVersion, 0, 0, 0, 1},
        {"effKeysRequired", vst::effKeysRequired, 0, 0, 0, 0},
        {"effGetVstVersion", vst::effGetVstVersion, 0, 0, 0, 2200},
        {"effEditKeyDown", vst::effEditKeyDown, 'a', 0x41, 0, editor ? -1 : 0},
        {"effEditKeyUp", vst::effEditKeyUp, 'a', 0x41, 0, editor ? -1 : 0},
        {"effGetCurrentMidiProgram", vst::effGetCurrentMidiProgram, 0, 0, 0, -1},
        {"effGetTailSize", vst::effGetTailSize, 0, 0, 0, 0},
        {"effVendorSpecific", vst::effVendorSpecific, 0, 0, 0, 0},
        {"effGetParameterProperties", vst::effGetParameterProperties, 0, 0, 0, 0},
        {"effStartProcess", vst::effStartProcess, 0, 0, 0, 0},
        {"effSetProcessPrecision", vst::effSetProcessPrecision, 0, 1, 0, 0},
        {"effGetNumMidiInputChannels", vst::effGetNumMidiInputChannels, 0, 0, 0, 0},
        {"an opcode past the table", 1000, 0, 0, 0, 0},
    };
    // The rows run in order on one instance, so effMainsChanged goes on and then off, and
    // effSetChunk meets a zeroed buffer with size 16.
    for (const Row& row : rows) {
        // Room for any record a request may fill; pin properties are the largest asked here.
        char buffer[1024] = {};
        // The cast is needed because the two operands of the conditional have different pointer
        // types.
        void* ptr = row.usesEvents ? static_cast<void*>(&noEvents) : buffer;
        EXPECT_EQ(plugin->dispatch(row.opcode, row.index, row.value, ptr, row.opt), row.answer)
            << row.what;
    }
}

// The buffer is filled with 'x' and its first 8 bytes must still be 'x'. That holds for output
// pins 0 and 7, and for program index kNumPrograms, one past the last.
TEST_F(DeclarationTest, RequestsThatFindNothingWriteNothing) {
    char buffer[256];
    for (int32_t index : {0, 7}) {
        std::memset(buffer, 'x', sizeof(buffer));
        plugin->dispatch(vst::effGetOutputProperties, index, 0, buffer);
        EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx") << "pin " << index;
    }
    std::memset(buffer, 'x', sizeof(buffer));
    plugin->dispatch(vst::effGetProgramNameIndexed, core::kNumPrograms, 0, buffer);
    EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx");
}

// Matching is exact: a different case, a trailing space, a plural or an empty string answers -1,
// as do capabilities the plug-in lacks.
TEST_F(DeclarationTest, Capabilities) {
    for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                            "receiveVstMidiEvent", "receiveVstTimeInfo", "conformsToWindowRules"}) {
        EXPECT_EQ(plugin->dispatch(vst::effCanDo, 0, 0, const_cast<char*>(yes)), 1) << yes;
    }
    for (const char* no : {"SendVstEvents", "", "sendVstEvents ", "receiveVstMidiEvents", "offline",
                           "bypass", "midiProgramNames"}) {
        EXPECT_EQ(plugin->dispatch(vst::effCanDo, 0, 0, const_cast<char*>(no)), -1) << no;
    }
}

TEST_F(DeclarationTest, Names) {
    // Each text is compared whole, so an extra character or a cut name fails.
    EXPECT_EQ(plugin->text(vst::effGetEffectName), "Zabrin");
    EXPECT_EQ(plugin->text(vst::effGetVendorString), "Ovindu");
    EXPECT_EQ(plugin->text(vst::effGetProductString), "Zabrin VST");
}

// Every program's name is checked natively; here, that names cross the DLL's boundary.
TEST_F(DeclarationTest, ProgramNames) {
    // Index kNumPrograms - 1 holds the placeholder name of an unused program, and the current
    // program is still 0.
    EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, 1), "Double manual");
    EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, core::kNumPrograms - 1),
              core::kUnusedProgramName);
    EXPECT_EQ(plugin->text(vst::effGetProgramName), "Single manual");
}

TEST_F(DeclarationTest, ProgramSwitchAndRename) {
    // A program index equal to kNumPrograms is ignored, and the current program stays 0.
    plugin->dispatch(vst::effSetProgram, 0, core::kNumPrograms);
    EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 0) << "one past the last program";
    plugin->dispatch(vst::effSetProgram, 0, 4);
    EXPECT_EQ(plugin->dispatch(vst::effGetProgram), 4);

    // Only the first 23 characters are kept: "A name longer than twen". The rename goes to the
    // current program, 4.
    char name[] = "A name longer than twenty-three characters";
    plugin->dispatch(vst::effSetProgramName, 0, 0, name);
    EXPECT_EQ(plugin->text(vst::effGetProgramName), "A name longer than twen");
    EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, 4), "A name longer than twen");
    // Program 3 keeps the unused name: a rename touches only the current program.
    EXPECT_EQ(plugin->text(vst::effGetProgramNameIndexed, 3), core::kUnusedProgramName);
}

TEST_F(DeclarationTest, ParameterTexts) {
    struct Row {
        int32_t index;
        const char* name;
        const char* label;
        const char* display;
    };
    // Each display is eight characters: 60 shows as "60.00000" and -1 as "-1.00000", one decimal
    // fewer than "0.000000".
    const Row rows[] = {
        {0, "C0", "keytop", "0.000000"},   // the piano's first upper key
        {132, "B6", "keybot", "0.000000"}, // the piano's last lower key
        {136, "velo", "", "1.000000"},     // note velocity 127
        {138, "tran", "", "0.500000"},     // no transposition
        {143, "mou on", "", "0.000000"},   // mouse switched off
        {149, "leftY", "", "1.000000"},    // left button's vertical axis: bend
        {152, "~", "`", "0.000000"},       // the first computer key
        {181, "", "A", "0.000000"},        // the A key
        {214, "", "   ", "-1.00000"},      // "`": no note
        {243, "C3", "   ", "60.00000"},    // "A" plays C3
        {270, "sus", "   ", "-2.00000"},   // space: sustain
        {275, "oct+", "   ", "-4.00000"},  // right arrow: octave up
    };
    for (const Row& row : rows) {
        EXPECT_EQ(plugin->text(vst::effGetParamName, row.index), row.name) << row.index;
        EXPECT_EQ(plugin->text(vst::effGetParamLabel, row.index), row.label) << row.index;
        EXPECT_EQ(plugin->text(vst::effGetParamDisplay, row.index), row.display) << row.index;
    }
    // Outside 0-276: empty texts and no value, not a crash.
    for (int32_t index : {277, -1, 100000}) {
        EXPECT_EQ(plugin->text(vst::effGetParamName, index), "") << index;
        EXPECT_EQ(plugin->text(vst::effGetParamDisplay, index), "") << index;
        EXPECT_EQ(plugin->getParameter(index), 0.0f) << index;
    }
}

TEST_F(DeclarationTest, ParametersThroughTheRecord) {
    // 243 is the A key's assignment, which plays note 60 (C3) in program 0.
    EXPECT_EQ(plugin->getParameter(243), 60.0f);
    // 0.25 must read back exactly as a float and display as "0.250000".
    plugin->setParameter(136, 0.25f);
    EXPECT_EQ(plugin->getParameter(136), 0.25f);
    EXPECT_EQ(plugin->text(vst::effGetParamDisplay, 136), "0.250000");
    // The switch saves the live value into program 0 and brings it back.
    plugin->dispatch(vst::effSetProgram, 0, 1);
    EXPECT_EQ(plugin->getParameter(243), -1.0f) << "\"A\" plays nothing in Double manual";
    // The 0.25 comes back because the switch to program 1 saved the live value into program 0.
    plugin->dispatch(vst::effSetProgram, 0, 0);
    EXPECT_EQ(plugin->getParameter(136), 0.25f);
}

// takeCalls empties the recorder before each half. Resume must ask for MIDI exactly once, with
// value 1 and the effect. Suspend must make no host call at all.
TEST_F(DeclarationTest, ResumeAsksForMidiOnce) {
    recorder.takeCalls();
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    const auto asks = recorder.callsWith(vst::audioMasterWantMidi);
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].value, 1);
    EXPECT_TRUE(asks[0].withEffect);

    recorder.takeCalls();
    plugin->dispatch(vst::effMainsChanged, 0, 0);
    EXPECT_TRUE(recorder.takeCalls().empty()) << "suspend asks the host nothing";
}

// close itself must answer 1.
TEST_F(DeclarationTest, CloseAnswersOne) {
    EXPECT_EQ(plugin->close(), 1);
}

} // namespace
