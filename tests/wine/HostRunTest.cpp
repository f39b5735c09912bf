// The host program running on the real DLL: what it declares, that it clocks the audio
// callback, and how it ends when its window is closed: the plug-in switched off, the editor
// closed and the plug-in closed, in that order, with every note still sounding answered by
// the host. (Wine cannot send a console event between programs; host-ctrl-c.sh checks Ctrl+C
// from the shell.) The host's window and the keys pressed here share the
// desktop with the other input tests, so these run one at a time with them.
#include "ChildProcess.h"
#include "InputInjector.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <regex>

using namespace wine_test;

namespace {

TEST(HostProgramTest, PrintsTheDeclarationAndClocksTheAudioCallback) {
    const ProcessResult run = runBeside("zabrin-host.exe", "--info --seconds 0.5", 30000);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.finished) << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    for (const char* line :
         {"\nEffect      Zabrin\n", "\nVendor      Ovindu, version 1\n",
          "\nProduct     Zabrin VST\n", "\nUnique ID   'ZABR' (0x5A414252)\n", "\nVersion     1\n",
          "\nAudio       0 inputs, 0 outputs\n", "\nPrograms    10\n", "\n    0  Single manual\n",
          "\n    2  Semitones\n", "\n    9  unused\n", "\nParameters  277\n"}) {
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
    EXPECT_EQ(rows, 277);

    // Half a second at 48 kHz in blocks of 128 is 187 blocks: the clock keeps a pace.
    std::smatch stopped;
    ASSERT_TRUE(std::regex_search(run.output, stopped,
                                  std::regex(R"(-- stopped after (\d+) audio blocks)")))
        << run.output;
    const int blocks = std::stoi(stopped[1]);
    EXPECT_GE(blocks, 50);
    EXPECT_LE(blocks, 400);
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK matchProcess(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND windowOfProcess(unsigned long processId) {
    WindowSearch search{processId, nullptr};
    EnumWindows(matchProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Where each text first appears in `output` after `from`; npos when it does not.
size_t after(const std::string& output, const std::string& text, size_t from) {
    return from == std::string::npos ? std::string::npos : output.find(text, from);
}

class HostShutdownTest : public ::testing::Test {
protected:
    // Starts the host, holds the sustain key and A until the host reports the Note On, then
    // lets `stop` end the host; the keys come up only after the host has gone.
    std::string playThenStop(const std::function<void(ChildProcess&)>& stop) {
        ChildProcess host;
        EXPECT_TRUE(host.start("zabrin-host.exe", "--print"));
        EXPECT_TRUE(host.waitForOutput("-- processReplacing", 20000)) << host.output();
        EXPECT_TRUE(input.keyDown(VK_SPACE));
        EXPECT_TRUE(input.keyDown('A'));
        EXPECT_TRUE(host.waitForOutput("90 3C 7F 00", 5000)) << host.output();
        stop(host);
        EXPECT_TRUE(host.finish(20000)) << "the host did not stop\n" << host.output();
        EXPECT_EQ(host.exitCode(), 0u) << host.output();
        input.releaseAll();
        return host.output();
    }

    static void expectTheWayOut(const std::string& output) {
        // The plug-in's own note-off never came: the keys were still down when it stopped.
        EXPECT_EQ(output.find("90 3C 00 00"), std::string::npos) << output;
        size_t at = output.find("90 3C 7F 00  Note On  C3 vel 127");
        at = after(output, "-- effMainsChanged 0: switched off", at);
        at = after(output, "-- the host ends what was left sounding:", at);
        at = after(output, "80 3C 00 00  Note Off  C3", at);
        at = after(output, "B0 40 00 00  Control Change  64 = 0", at);
        at = after(output, "-- effEditClose: editor closed", at);
        at = after(output, "-- effClose: plug-in closed", at);
        EXPECT_NE(at, std::string::npos) << "not in this order:\n" << output;
        EXPECT_EQ(output.find("B0 40 00 00"), output.rfind("B0 40 00 00")) << output;
    }

    host::InputInjector input;
};

TEST_F(HostShutdownTest, ClosingTheWindowEndsInOrderAndLeavesNothingSounding) {
    const std::string output = playThenStop([](ChildProcess& host) {
        HWND window = windowOfProcess(host.processId());
        ASSERT_NE(window, nullptr) << "the host shows no window";
        PostMessageA(window, WM_CLOSE, 0, 0);
    });
    expectTheWayOut(output);
}

// While a piano key is held in the editor, the editor follows the button and the window's
// message loop waits: the monitor must still show the Note On before the key comes up.
TEST(HostMonitorTest, ShowsAHeldPianoKeyBeforeItComesUp) {
    ChildProcess host;
    ASSERT_TRUE(host.start("zabrin-host.exe", "--print"));
    ASSERT_TRUE(host.waitForOutput("-- processReplacing", 20000)) << host.output();
    HWND window = windowOfProcess(host.processId());
    ASSERT_NE(window, nullptr);
    POINT c4{26 + 4 * 72 + 5, 235}; // C4 on the piano's lower row, from the editor's top left
    ClientToScreen(window, &c4);
    host::InputInjector input;
    ASSERT_TRUE(input.moveCursor(c4.x, c4.y));
    ASSERT_TRUE(input.buttonDown(host::MouseButton::kPrimary));
    EXPECT_TRUE(host.waitForOutput("90 48 7F 00  Note On  C4 vel 127", 5000)) << host.output();
    EXPECT_EQ(host.output().find("90 48 00 00"), std::string::npos) << "released early";
    ASSERT_TRUE(input.buttonUp(host::MouseButton::kPrimary));
    EXPECT_TRUE(host.waitForOutput("90 48 00 00  Note Off  C4", 5000)) << host.output();
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(host.finish(20000)) << host.output();
    EXPECT_EQ(host.exitCode(), 0u) << host.output();
}

} // namespace
