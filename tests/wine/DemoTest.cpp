// The host's --demo session end to end: the MIDI it prints for its scripted phrases, its
// mouse gesture and its clicks into the editor (a piano key, then a key learned and played);
// the programs it leaves in the bank file and the screenshot it writes. It presses keys on
// the desktop, so it runs with the input tests.
#include "BankFile.h"
#include "ChildProcess.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <regex>
#include <set>

using namespace wine_test;

namespace {

// The four bytes of every MIDI line, in order, in the three parts of the script.
struct DemoMidi {
    std::vector<std::string> keys;
    std::vector<std::string> mouse;
    std::vector<std::string> editor;
};

DemoMidi midiLines(const std::string& output) {
    DemoMidi found;
    const std::regex midi(R"(^ +\d+\.\d{3}  ([0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}))");
    std::vector<std::string>* part = &found.keys;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        if (line.rfind("-- Primary button held", 0) == 0) {
            part = &found.mouse;
        } else if (line.rfind("-- Editor:", 0) == 0) {
            part = &found.editor;
        }
        std::smatch m;
        if (std::regex_search(line, m, midi)) {
            part->push_back(m[1]);
        }
    }
    return found;
}

uint32_t littleEndian(const std::vector<char>& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

TEST(DemoTest, PlaysItsScript) {
    const std::string bankPath = besideTestProgram("demo.fxb");
    const std::string picture = besideTestProgram("demo.bmp");
    for (const std::string& file : {bankPath, picture}) {
        DeleteFileA(file.c_str());
    }
    const ProcessResult run =
        runBeside("zabrin-host.exe",
                  "--demo --bank \"" + bankPath + "\" --screenshot \"" + picture + "\"", 60000);
    ASSERT_TRUE(run.finished) << run.output;
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    const DemoMidi midi = midiLines(run.output);

    auto on = [](const char* note) { return std::string("90 ") + note + " 7F 00"; };
    auto off = [](const char* note) { return std::string("90 ") + note + " 00 00"; };
    std::vector<std::string> expected;
    auto tap = [&](const char* note) {
        expected.push_back(on(note));
        expected.push_back(off(note));
    };
    for (const char* note : {"3C", "3E", "40", "41", "43"}) { // Single manual: C3 D3 E3 F3 G3
        tap(note);
    }
    expected.push_back("B0 40 7F 00"); // sustain around C3 and E3
    tap("3C");
    tap("40");
    expected.push_back("B0 40 00 00");
    tap("48");                                                      // octave up: C4
    tap("30");                                                      // octave down: C2
    for (const char* note : {"24", "26", "28", "3B", "3C", "3E"}) { // Double manual
        tap(note);
    }
    for (const char* note : {"24", "25", "26", "27"}) { // Semitones
        tap(note);
    }
    EXPECT_EQ(midi.keys, expected) << run.output;

    // The gesture: pitch bends that rise with the pointer, then the centre on release.
    ASSERT_FALSE(midi.mouse.empty()) << "no MIDI from the mouse gesture\n" << run.output;
    EXPECT_EQ(midi.mouse.back(), "E0 00 40 00") << run.output;
    int previous = 8192;
    for (size_t i = 0; i + 1 < midi.mouse.size(); ++i) {
        unsigned status = 0, low = 0, high = 0;
        ASSERT_EQ(std::sscanf(midi.mouse[i].c_str(), "%x %x %x", &status, &low, &high), 3);
        EXPECT_EQ(status, 0xE0u) << midi.mouse[i];
        const int bend = static_cast<int>(low | (high << 7));
        EXPECT_GE(bend, previous) << "the pointer only moves up";
        previous = bend;
    }
    EXPECT_GT(previous, 8192) << "the bend left the centre";

    const std::vector<std::string> clicked = {
        on("48"), off("48"), // a click on C4 of the on-screen piano
        on("4C"), off("4C"), // the click on E4 that teaches Q its note sounds too
        on("4C"), off("4C"), // Q pressed on the keyboard plays it
    };
    EXPECT_EQ(midi.editor, clicked) << run.output;
    EXPECT_NE(run.output.find("-- Q now plays E4\n"), std::string::npos) << run.output;

    // The learned key and the mouse switch are the user's work: saved with their programs.
    std::vector<uint8_t> bytes;
    bank::Bank saved;
    std::string error;
    ASSERT_TRUE(bank::readFile(bankPath, bytes, error)) << error;
    ASSERT_TRUE(bank::decode(bytes, 0x5A414252, 10, 277, saved, error)) << error;
    EXPECT_EQ(saved.currentProgram, 0);
    EXPECT_EQ(saved.programs[0].values[214 + 15], 76.0f) << "Q learned E4";
    EXPECT_EQ(saved.programs[2].values[143], 1.0f) << "mou on in \"Semitones\"";
    EXPECT_EQ(saved.programs[0].values[143], 0.0f) << "mou off in \"Single manual\"";
    EXPECT_EQ(saved.programs[1].values[214 + 15], 59.0f) << "other programs keep their keys";

    // The screenshot: a 24-bit BMP of the whole window, the editor over the monitor, not one
    // flat colour.
    std::ifstream file(picture, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    ASSERT_GT(image.size(), 54u) << "no screenshot at " << picture;
    EXPECT_EQ(image[0], 'B');
    EXPECT_EQ(image[1], 'M');
    const uint32_t width = littleEndian(image, 18);
    const uint32_t height = littleEndian(image, 22);
    EXPECT_GE(width, 554u) << "the editor's width and the window's frame";
    EXPECT_LE(width, 554u + 20);
    EXPECT_GT(height, 250u + 184) << "the menu bar over the editor, the monitor under it";
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    ASSERT_EQ(image.size(), 54 + rowBytes * height);
    std::set<uint32_t> colours;
    for (size_t at = 54; at + 4 <= image.size(); at += 3 * 97) {
        colours.insert(littleEndian(image, at) & 0xFFFFFF);
    }
    EXPECT_GT(colours.size(), 8u) << "a blank picture";
    DeleteFileA(bankPath.c_str());
    DeleteFileA(picture.c_str());
}

} // namespace
