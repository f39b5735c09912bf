// The host's --demo session end to end: the MIDI it prints for its scripted phrases and its
// mouse gesture. It presses keys on the desktop, so it runs with the input tests.
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <regex>

using namespace wine_test;

namespace {

// The four bytes of every MIDI line, in order, and where the mouse part begins among them.
struct DemoMidi {
    std::vector<std::string> keys;
    std::vector<std::string> mouse;
};

DemoMidi midiLines(const std::string& output) {
    DemoMidi found;
    const std::regex midi(R"(^ +\d+\.\d{3}  ([0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2}))");
    bool mousePart = false;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        mousePart = mousePart || line.rfind("-- Primary button held", 0) == 0;
        std::smatch m;
        if (std::regex_search(line, m, midi)) {
            (mousePart ? found.mouse : found.keys).push_back(m[1]);
        }
    }
    return found;
}

TEST(DemoTest, PlaysItsScript) {
    const ProcessResult run = runBeside("zabrin-host.exe", "--demo", 60000);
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
}

} // namespace
