// The standalone host's own parts (MIDI texts, options, declaration texts) and the host
// program itself run against the real DLL for a moment.
#include "ChildProcess.h"
#include "Declaration.h"
#include "HostOptions.h"
#include "MidiText.h"

#include <gtest/gtest.h>

#include <regex>

using namespace wine_test;

namespace {

TEST(MidiTextTest, DecodesTheMessagesThePluginSends) {
    struct Row {
        std::array<uint8_t, 4> bytes;
        const char* text;
    };
    const Row rows[] = {
        {{0x90, 0x3C, 0x7F, 0x00}, "90 3C 7F 00  Note On  C3 vel 127"},
        {{0x90, 0x3C, 0x00, 0x00}, "90 3C 00 00  Note Off  C3"},
        {{0x90, 0x3D, 0x40, 0x00}, "90 3D 40 00  Note On  Db3 vel 64"},
        {{0x90, 0x00, 0x01, 0x00}, "90 00 01 00  Note On  C-2 vel 1"},
        {{0x90, 0x7F, 0x7F, 0x00}, "90 7F 7F 00  Note On  G8 vel 127"},
        {{0x80, 0x3C, 0x40, 0x00}, "80 3C 40 00  Note Off  C3 vel 64"},
        {{0xB0, 0x40, 0x7F, 0x00}, "B0 40 7F 00  Control Change  64 = 127"},
        {{0xB0, 0x00, 0x0A, 0x00}, "B0 00 0A 00  Control Change  0 = 10"},
        {{0xD0, 0x40, 0x00, 0x00}, "D0 40 00 00  Channel Pressure  64"},
        {{0xE0, 0x00, 0x40, 0x00}, "E0 00 40 00  Pitch Bend  8192 (0)"},
        {{0xE0, 0x40, 0x40, 0x00}, "E0 40 40 00  Pitch Bend  8256 (+64)"},
        {{0xE0, 0x40, 0x3F, 0x00}, "E0 40 3F 00  Pitch Bend  8128 (-64)"},
        {{0xE0, 0x7F, 0x7F, 0x00}, "E0 7F 7F 00  Pitch Bend  16383 (+8191)"},
        {{0xE0, 0x00, 0x00, 0x00}, "E0 00 00 00  Pitch Bend  0 (-8192)"},
        {{0x93, 0x3C, 0x7F, 0x00}, "93 3C 7F 00  Note On  C3 vel 127  ch 4"},
        {{0x3C, 0x00, 0x00, 0x00}, "3C 00 00 00  not a status byte"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(host::formatMidi(row.bytes), row.text);
    }
}

TEST(HostOptionsTest, ParsesAndRefuses) {
    host::HostOptions options;
    std::string error;
    ASSERT_TRUE(host::parseOptions(
        {"--dll", "x.dll", "--rate", "44100", "--block", "64", "--seconds", "2.5", "--demo"},
        options, error))
        << error;
    EXPECT_EQ(options.dll, "x.dll");
    EXPECT_EQ(options.sampleRate, 44100.0);
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_TRUE(options.demo);

    const std::vector<std::vector<std::string>> refused = {
        {"--rate"},          {"--rate", "fast"},   {"--rate", "100"},    {"--block", "0"},
        {"--block", "12.5"}, {"--block", "99999"}, {"--seconds", "-1"},  {"--seconds", "0"},
        {"--dll"},           {"--frobnicate"},     {"--rate", "48000x"},
    };
    for (const auto& args : refused) {
        host::HostOptions defaults;
        error.clear();
        EXPECT_FALSE(host::parseOptions(args, defaults, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(DeclarationTextTest, UniqueIdAndFlags) {
    EXPECT_EQ(host::fourCharText(0x5A414252), "'ZABR' (0x5A414252)");
    EXPECT_EQ(host::fourCharText(0x00414201), "'.AB.' (0x00414201)");
    EXPECT_EQ(host::flagsText(0x111), "0x00000111: editor, replacing, synth");
    EXPECT_EQ(host::flagsText(0), "0x00000000");
    EXPECT_EQ(host::flagsText(0x1010), "0x00001010: replacing, other bits 0x1000");
}

TEST(HostProgramTest, PrintsTheDeclarationAndClocksTheAudioCallback) {
    const ProcessResult run = runBeside("zabrin-host.exe", "--seconds 0.5", 30000);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    for (const char* line :
         {"\nEffect      Zabrin\n", "\nVendor      Ovindu, version 1\n",
          "\nProduct     Zabrin VST\n", "\nUnique ID   'ZABR' (0x5A414252)\n", "\nVersion     1\n",
          "\nAudio       0 inputs, 0 outputs\n", "\nPrograms    10\n", "\n    0  Single manual\n",
          "\n    2  Semitones\n", "\n    9  unused\n", "\nParameters  276\n"}) {
        EXPECT_NE(run.output.find(line), std::string::npos) << "missing: " << line;
    }
    // Every parameter has its row, in order: index, name, label, display text.
    const std::regex row(R"(\n +(\d+)  (.{10}) (.{10}) (\S+))");
    int rows = 0;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), row);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(std::stoi((*it)[1]), rows);
        if (rows == 243) {
            EXPECT_EQ((*it)[2].str(), "C3        ");
            EXPECT_EQ((*it)[4].str(), "60.00000");
        }
        ++rows;
    }
    EXPECT_EQ(rows, 276);

    // Half a second at 48 kHz in blocks of 128 is 187 blocks: the clock keeps a pace.
    std::smatch stopped;
    ASSERT_TRUE(std::regex_search(run.output, stopped,
                                  std::regex(R"(-- stopped after (\d+) audio blocks)")))
        << run.output;
    const int blocks = std::stoi(stopped[1]);
    EXPECT_GE(blocks, 50);
    EXPECT_LE(blocks, 400);
}

TEST(HostProgramTest, HoldsTheEditorInAWindow) {
    const ProcessResult run = runBeside("zabrin-host.exe", "--editor --seconds 0.5", 30000);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(run.output.find("no editor"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("switched off, editor closed, plug-in closed"), std::string::npos)
        << run.output;
}

TEST(HostProgramTest, RefusesWhatItCannotUse) {
    const ProcessResult badOption = runBeside("zabrin-host.exe", "--block 0", 30000);
    ASSERT_TRUE(badOption.finished);
    EXPECT_EQ(badOption.exitCode, 2u);
    EXPECT_NE(badOption.output.find("--block wants"), std::string::npos) << badOption.output;

    const ProcessResult noDll = runBeside("zabrin-host.exe", "--dll nowhere.dll", 30000);
    ASSERT_TRUE(noDll.finished);
    EXPECT_EQ(noDll.exitCode, 1u);
    EXPECT_NE(noDll.output.find("cannot load nowhere.dll"), std::string::npos) << noDll.output;
}

} // namespace
