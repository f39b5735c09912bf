// The standalone host's own parts (MIDI texts, options, declaration texts) and the host
// program refusing what it cannot use, before it opens a window.
#include "ChildProcess.h"
#include "Declaration.h"
#include "HostOptions.h"
#include "MidiPort.h"
#include "MidiText.h"

#include <gtest/gtest.h>

using namespace wine_test;

namespace {

// Each row is four bytes as the plug-in sends them and the monitor line they must give. A 0x90
// with velocity 0 reads as Note Off with no velocity, while 0x80 keeps its velocity. 0x3C (60) is
// C3, so 0 is C-2 and 127 is G8. Channel 1 has no suffix, but 0x93 adds "ch 4". A first byte below
// 0x80 is not a status byte.
TEST(MidiTextTest, DecodesTheMessagesThePluginSends) {
    struct Row {
        std::array<uint8_t, 4> bytes;
        const char* text;
    };
    // Pitch bend is the second byte plus the third times 128, shown against the centre 8192. For
    // example, 0x40 + 0x40 * 128 = 8256, which is shown as +64.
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

// Every option in one list, in any order. Options without a value set only their flag.
TEST(HostOptionsTest, ParsesAndRefuses) {
    host::HostOptions options;
    std::string error;
    ASSERT_TRUE(
        host::parseOptions({"--dll", "x.dll", "--rate", "44100", "--block", "64", "--seconds",
                            "2.5", "--demo", "--print", "--info", "--midi-out", "Port 1", "--bank",
                            "my.fxb", "--screenshot", "shot.bmp", "--list-ports"},
                           options, error))
        << error;
    EXPECT_EQ(options.dll, "x.dll");
    EXPECT_EQ(options.sampleRate, 44100.0);
    EXPECT_EQ(options.blockSize, 64);
    EXPECT_EQ(options.seconds, 2.5);
    EXPECT_TRUE(options.demo);
    EXPECT_TRUE(options.print);
    EXPECT_TRUE(options.info);
    EXPECT_EQ(options.midiOut, "Port 1");
    EXPECT_EQ(options.bank, "my.fxb");
    EXPECT_EQ(options.screenshot, "shot.bmp");
    EXPECT_TRUE(options.listPorts);

    // Each list is refused on its own. The reasons are a missing value, a word or trailing
    // characters where a number goes, a value out of range (rate 100, block 0 or 99999, seconds 0
    // or below), a fractional block, an empty bank, or an unknown option.
    const std::vector<std::vector<std::string>> refused = {
        {"--rate"},          {"--rate", "fast"},   {"--rate", "100"},    {"--block", "0"},
        {"--block", "12.5"}, {"--block", "99999"}, {"--seconds", "-1"},  {"--seconds", "0"},
        {"--dll"},           {"--frobnicate"},     {"--rate", "48000x"}, {"--midi-out"},
        {"--bank", ""},      {"--screenshot"},     {"--editor"},
    };
    for (const auto& args : refused) {
        // A new HostOptions and a cleared error for each case, so the check on the message sees
        // only this case's words.
        host::HostOptions defaults;
        error.clear();
        EXPECT_FALSE(host::parseOptions(args, defaults, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

// The status goes in the low byte and the two data bytes above it, so 90 3C 7F gives 0x007F3C90.
// The fourth byte plays no part.
TEST(MidiPortTest, PacksAMessageAsTheMultimediaApiWantsIt) {
    EXPECT_EQ(host::shortMessage({0x90, 0x3C, 0x7F, 0x00}), 0x007F3C90u);
    EXPECT_EQ(host::shortMessage({0xE0, 0x00, 0x40, 0x00}), 0x00400000u | 0xE0u);
}

// A byte that is not a printable letter shows as '.', so 00 41 42 01 gives '.AB.'. Flag bits 0x1,
// 0x10 and 0x100 are named. Any other bits are shown apart as "other bits", and zero gives the hex
// alone.
TEST(DeclarationTextTest, UniqueIdAndFlags) {
    EXPECT_EQ(host::fourCharText(0x5A414252), "'ZABR' (0x5A414252)");
    EXPECT_EQ(host::fourCharText(0x00414201), "'.AB.' (0x00414201)");
    EXPECT_EQ(host::flagsText(0x111), "0x00000111: editor, replacing, synth");
    EXPECT_EQ(host::flagsText(0), "0x00000000");
    EXPECT_EQ(host::flagsText(0x1010), "0x00001010: replacing, other bits 0x1000");
}

// A bad option ends with exit code 2 and a DLL that cannot be loaded with 1, so a script can tell
// them apart.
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

// A port that cannot be opened names the ports there are, or says there are none.
TEST(HostProgramTest, RefusesAMidiPortThatIsNotThere) {
    // The expected text comes from the same functions the host calls, so the test holds on a
    // machine with any number of ports, or none.
    const std::vector<std::string> ports = host::midiOutputPorts();
    const std::string expectedList = host::describePorts(ports);
    if (ports.empty()) {
        EXPECT_EQ(expectedList, "there are no MIDI output ports on this machine");
    }
    // A port is asked for both by quoted name and by index, and each form is named back as it was
    // given.
    for (const char* which : {"\"No Such Port\"", "99"}) {
        SCOPED_TRACE(which);
        const ProcessResult run =
            runBeside("zabrin-host.exe", std::string("--midi-out ") + which, 30000);
        ASSERT_TRUE(run.finished) << run.output;
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find(std::string(which) == "99"
                                      ? "no MIDI output port 99"
                                      : "no MIDI output port \"No Such Port\""),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(expectedList), std::string::npos) << run.output;
        // Without "processReplacing" in the output, the refusal came before any audio ran.
        EXPECT_EQ(run.output.find("processReplacing"), std::string::npos) << "it went on running";
    }
    // Each port in the list appears as its index followed by its name in quotes.
    for (size_t i = 0; i < ports.size(); ++i) {
        EXPECT_NE(expectedList.find(std::to_string(i) + " \"" + ports[i] + "\""),
                  std::string::npos);
    }

    // Listing ports is not an error and exits with 0. With no ports it says so in a full sentence
    // of its own.
    const ProcessResult listed = runBeside("zabrin-host.exe", "--list-ports", 30000);
    ASSERT_TRUE(listed.finished);
    EXPECT_EQ(listed.exitCode, 0u);
    if (ports.empty()) {
        EXPECT_EQ(listed.output, "There are no MIDI output ports on this machine.\n");
    }
    for (const std::string& port : ports) {
        EXPECT_NE(listed.output.find(port), std::string::npos) << listed.output;
    }
}

} // namespace
