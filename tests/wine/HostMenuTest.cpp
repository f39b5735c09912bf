// The host's menus, on the real host and the real plug-in: every command sent as the menu
// sends it (WM_COMMAND to the host's window), the dialogs they open driven as a person would
// (the file name typed into the standard dialog, OK pressed), and what the host remembers
// between runs. Each test program sees an application-data folder of its own
// (testAppData), so the settings start empty.
#include "BankFile.h"
#include "ChildProcess.h"
#include "HostCommands.h"
#include "HostSettings.h"
#include "InputInjector.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace wine_test;

namespace {

struct Search {
    DWORD processId;
    const char* className;
    int control; // a control the window must have; 0: any window of the class
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = "";
    GetClassNameA(window, name, sizeof(name));
    if (owner == search->processId && IsWindowVisible(window) &&
        std::string(name) == search->className &&
        (search->control == 0 || GetDlgItem(window, search->control) != nullptr)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of this class in the process (with this control, if not 0),
// once it is there.
HWND waitForWindow(unsigned long processId, const char* className, int control = 0,
                   int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        Search search{processId, className, control, nullptr};
        EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            return search.found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

std::string textOf(HWND window) {
    char text[4096] = "";
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &length);
    return text;
}

BOOL CALLBACK collectText(HWND child, LPARAM data) {
    char name[64] = "";
    GetClassNameA(child, name, sizeof(name));
    *reinterpret_cast<std::string*>(data) +=
        std::string(name) + " " + std::to_string(GetDlgCtrlID(child)) + ": " + textOf(child) + "\n";
    return TRUE;
}

// Everything a dialog says: the texts of all its controls.
std::string dialogText(HWND dialog) {
    std::string text;
    EnumChildWindows(dialog, collectText, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

constexpr int kFileNameBox = 0x47C;  // cmb13: the file name in the standard file dialogs
constexpr int kMessageText = 0xFFFF; // a message box's text

class HostMenuTest : public PluginTest {
protected:
    void TearDown() override {
        input.releaseAll();
        for (const std::string& file : made) {
            DeleteFileA(file.c_str());
            DeleteFileA((file + ".tmp").c_str());
        }
    }

    // Starts the host and waits until it plays and shows its window.
    void start(const std::string& arguments = "") {
        ASSERT_TRUE(host.start("zabrin-host.exe", "--print " + arguments));
        ASSERT_TRUE(host.waitForOutput("-- processReplacing", 20000)) << host.output();
        window = waitForWindow(host.processId(), "ZabrinHostWindow");
        ASSERT_NE(window, nullptr) << "the host shows no window";
    }

    // A key held long enough for the plug-in's next scans to see it, then let go.
    void press(int key) {
        ASSERT_TRUE(input.keyDown(key));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(input.keyUp(key));
    }

    // Chooses a menu item, as the menu does.
    void choose(int command) { PostMessageA(window, WM_COMMAND, command, 0); }

    bool says(const std::string& text, unsigned long timeoutMs = 5000) {
        return host.waitForOutput(text, timeoutMs);
    }

    // Closes the window and waits for the host to end well.
    void stop() {
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(host.finish(20000)) << host.output();
        EXPECT_EQ(host.exitCode(), 0u) << host.output();
    }

    // Answers the standard file dialog the host shows with this file name.
    void answerFileDialog(const std::string& path) {
        HWND dialog = waitForWindow(host.processId(), "#32770", kFileNameBox);
        ASSERT_NE(dialog, nullptr) << "no file dialog\n" << host.output();
        HWND name = GetDlgItem(dialog, kFileNameBox);
        DWORD_PTR done = 0;
        ASSERT_TRUE(SendMessageTimeoutA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                                        SMTO_NORMAL, 30000, &done))
            << dialogText(dialog);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }

    // The text of the message box the host shows, which is then closed with OK.
    std::string answerMessageBox() {
        HWND box = waitForWindow(host.processId(), "#32770", kMessageText);
        if (!box) {
            return "(no message box)";
        }
        const std::string text = textOf(box) + "\n" + dialogText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return text;
    }

    std::string scratch(const std::string& name) {
        const std::string path = besideTestProgram(name);
        DeleteFileA(path.c_str());
        made.push_back(path);
        return path;
    }

    ChildProcess host;
    HWND window = nullptr;
    host::InputInjector input;
    std::vector<std::string> made;
};

// The plug-in plays on channel 1; the host moves it to the chosen channel, and a note that
// sounds when the channel changes ends on the channel it started on.
TEST_F(HostMenuTest, ChannelMovesWhatThePortAndTheMonitorGet) {
    start();
    choose(host::kCommandChannelFirst + 4);
    ASSERT_TRUE(says("-- channel 5\n")) << host.output();
    ASSERT_TRUE(input.keyDown('A'));
    ASSERT_TRUE(says("94 3C 7F 00  Note On  C3 vel 127  ch 5")) << host.output();
    choose(host::kCommandChannelNext);
    ASSERT_TRUE(says("-- channel 6\n")) << host.output();
    EXPECT_TRUE(says("84 3C 00 00  Note Off  C3 vel 0  ch 5")) << "ended on its own channel\n"
                                                               << host.output();
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_TRUE(says("95 3C 00 00  Note Off  C3  ch 6")) << host.output();
    choose(host::kCommandChannelPrevious);
    EXPECT_TRUE(says("-- channel 5\n")) << host.output();
    choose(host::kCommandChannelFirst + 15);
    EXPECT_TRUE(says("-- channel 16\n")) << host.output();
    stop();
}

TEST_F(HostMenuTest, ProgramMenuSwitchesThroughThePlugin) {
    start();
    choose(host::kCommandProgramFirst + 2);
    ASSERT_TRUE(says("-- program 2: Semitones\n")) << host.output();
    press('A'); // key 29 plays 36 + 29 in "Semitones"
    EXPECT_TRUE(says("90 41 7F 00  Note On  F3 vel 127")) << host.output();
    choose(host::kCommandProgramPrevious);
    EXPECT_TRUE(says("-- program 1: ")) << host.output();
    choose(host::kCommandProgramNext);
    choose(host::kCommandProgramNext);
    EXPECT_TRUE(says("-- program 3: ")) << host.output();
    choose(host::kCommandProgramFirst + 9);
    EXPECT_TRUE(says("-- program 9: unused\n")) << host.output();
    choose(host::kCommandProgramNext); // past the last: nothing
    choose(host::kCommandProgramFirst);
    EXPECT_TRUE(says("-- program 0: Single manual\n")) << host.output();
    stop();
    EXPECT_EQ(host.output().find("-- program 10"), std::string::npos) << host.output();
}

TEST_F(HostMenuTest, HelpShowsTheKeysOfTheProgramAndTheVersion) {
    const ProcessResult version = runBeside("zabrin-host.exe", "--version", 20000);
    ASSERT_EQ(version.exitCode, 0u);
    ASSERT_EQ(version.output.rfind("zabrin-host ", 0), 0u) << version.output;
    const std::string number = version.output.substr(12, version.output.find('\n') - 12);
    ASSERT_FALSE(number.empty());

    start();
    choose(host::kCommandHelpKeys);
    HWND table = waitForWindow(host.processId(), "ZabrinHostTable");
    ASSERT_NE(table, nullptr) << host.output();
    EXPECT_EQ(textOf(table), "Keys of program 0: Single manual");
    HWND text = GetWindow(table, GW_CHILD);
    const std::string keys = textOf(text);
    for (const char* row :
         {"A               C3\r\n", "W               Db3\r\n", "Space           sustain pedal\r\n",
          "Left            octave down\r\n", "Right           octave up\r\n"}) {
        EXPECT_NE(keys.find(row), std::string::npos) << row << " in\n" << keys;
    }
    // The table follows the program.
    choose(host::kCommandProgramFirst + 2);
    ASSERT_TRUE(says("-- program 2: Semitones\n")) << host.output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(textOf(table), "Keys of program 2: Semitones");
    EXPECT_NE(textOf(text).find("A               F3\r\n"), std::string::npos) << textOf(text);

    choose(host::kCommandHelpAbout);
    const std::string about = answerMessageBox();
    EXPECT_NE(about.find("Zabrin host " + number), std::string::npos) << about;
    stop();
}

// Open, Save and Save As through the standard dialogs; a bank that cannot be trusted is
// refused with a message box that says why, and changes nothing.
TEST_F(HostMenuTest, BankMenuOpensSavesAndRefuses) {
    // A bank whose program 3 is renamed and whose A key plays D3 in program 0.
    bank::Bank known = bank::capture(plugin->effect());
    known.programs[3].name = "Renamed";
    known.programs[0].values[243] = 62.0f;
    const std::string good = scratch("menu-good.fxb");
    const std::vector<uint8_t> goodBytes = bank::encode(known);
    std::string error;
    ASSERT_TRUE(bank::writeFileAtomically(good, goodBytes, error)) << error;
    std::vector<uint8_t> damaged(goodBytes.begin(), goodBytes.begin() + 500);
    const std::string bad = scratch("menu-bad.fxb");
    ASSERT_TRUE(bank::writeFileAtomically(bad, damaged, error)) << error;
    const std::string saved = scratch("menu-saved.fxb");

    start();
    choose(host::kCommandBankOpen);
    answerFileDialog(bad);
    const std::string refusal = answerMessageBox();
    EXPECT_NE(refusal.find("refused: the file's size does not match its header"), std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("no program was changed"), std::string::npos) << refusal;
    choose(host::kCommandProgramFirst + 3);
    EXPECT_TRUE(says("-- program 3: unused\n")) << "the refused bank changed a program\n"
                                                << host.output();

    choose(host::kCommandBankOpen);
    answerFileDialog(good);
    ASSERT_TRUE(says("-- programs loaded from " + good)) << host.output();
    choose(host::kCommandProgramFirst + 3);
    EXPECT_TRUE(says("-- program 3: Renamed\n")) << host.output();

    choose(host::kCommandBankSaveAs);
    answerFileDialog(saved);
    ASSERT_TRUE(says("-- programs saved to " + saved)) << host.output();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(bank::readFile(saved, bytes, error)) << error;
    bank::Bank read;
    ASSERT_TRUE(bank::decode(bytes, 0x5A414252, 10, 277, read, error)) << error;
    EXPECT_EQ(read.programs[3].name, "Renamed");
    EXPECT_EQ(read.programs[0].values[243], 62.0f);
    EXPECT_EQ(read.currentProgram, 3);

    // Save writes to the bank in use, without a dialog.
    DeleteFileA(saved.c_str());
    choose(host::kCommandBankSave);
    ASSERT_TRUE(says("-- programs saved to " + saved + "\n-- programs saved to " + saved))
        << host.output();
    EXPECT_TRUE(exists(saved));
    stop();
    EXPECT_EQ(bank::readFile(bad, bytes, error) ? bytes : std::vector<uint8_t>{}, damaged)
        << "the refused file was touched";
}

TEST_F(HostMenuTest, MidiOutNoneLeavesTheHostAMonitor) {
    start();
    choose(host::kCommandPortNone);
    EXPECT_TRUE(says("-- MIDI out: none (monitor only)\n")) << host.output();
    choose(host::kCommandPortFirst + 98); // no such port: refused, and the host goes on
    const std::string refusal = answerMessageBox();
    EXPECT_NE(refusal.find("no MIDI output port 98"), std::string::npos) << refusal;
    EXPECT_TRUE(says("-- MIDI out unchanged: no MIDI output port 98")) << host.output();
    // The key is injected, not typed: a key injected at once after the box is answered goes
    // unseen (as the window takes the focus back, Wine brings its key state in line with the
    // X server's, where injected keys are up). A key pressed again a moment later is played.
    bool played = false;
    for (int attempt = 0; attempt < 5 && !played; ++attempt) {
        press('A');
        played = says("90 3C 7F 00  Note On  C3 vel 127", 1000);
    }
    EXPECT_TRUE(played) << host.output();
    stop();
}

// What the menus chose comes back in the next run; the command line counts for one run.
TEST_F(HostMenuTest, SettingsComeBackInTheNextRun) {
    const std::string path = scratch("remembered.fxb");
    start();
    choose(host::kCommandChannelFirst + 6);
    ASSERT_TRUE(says("-- channel 7\n")) << host.output();
    choose(host::kCommandBankSaveAs);
    answerFileDialog(path);
    ASSERT_TRUE(says("-- programs saved to " + path)) << host.output();
    RECT before{};
    GetWindowRect(window, &before);
    stop();
    ASSERT_TRUE(exists(hostSettingsFile())) << host.output();
    host::HostSettings settings;
    std::string error;
    ASSERT_TRUE(host::parseSettings(readText(hostSettingsFile()), settings, error)) << error;
    EXPECT_EQ(settings.channel, 7);
    EXPECT_EQ(settings.bank, path);
    EXPECT_EQ(settings.port, "");
    EXPECT_TRUE(settings.placed);
    EXPECT_EQ(settings.windowX, before.left);
    EXPECT_EQ(settings.windowY, before.top);

    // The next run starts where this one ended; --channel overrides for that run only.
    ChildProcess next;
    ASSERT_TRUE(next.start("zabrin-host.exe", "--seconds 0.5 --channel 2"));
    ASSERT_TRUE(next.finish(20000)) << next.output();
    EXPECT_NE(next.output().find("-- channel 2\n"), std::string::npos) << next.output();
    EXPECT_NE(next.output().find("-- programs loaded from " + path), std::string::npos)
        << next.output();
    host::HostSettings after;
    ASSERT_TRUE(host::parseSettings(readText(hostSettingsFile()), after, error)) << error;
    EXPECT_EQ(after, settings) << "the command line's channel was remembered";

    start();
    EXPECT_TRUE(says("-- channel 7\n")) << host.output();
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, before.left);
    EXPECT_EQ(placed.top, before.top);
    stop();
}

TEST_F(HostMenuTest, DamagedOrStaleSettingsAreSetAsideWithAWord) {
    CreateDirectoryA((testAppData() + "\\Zabrin").c_str(), nullptr);
    struct Case {
        const char* what;
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "settings ignored"},
        {"a bad channel", "# zabrin-host settings\nchannel=44\n", "settings ignored"},
        {"a port that is gone", "# zabrin-host settings\nport=Gone Synth\nchannel=3\n",
         "the remembered MIDI out port \"Gone Synth\" is not here; MIDI out: none"},
        {"a bank that is gone",
         "# zabrin-host settings\nbank=" + besideTestProgram("no-such.fxb") + "\n",
         "the last bank is not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(hostSettingsFile(), c.text);
        const ProcessResult run = runBeside("zabrin-host.exe", "--seconds 0.3", 30000);
        ASSERT_TRUE(run.finished) << run.output;
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("-- stopped after"), std::string::npos) << run.output;
        host::HostSettings written;
        std::string error;
        EXPECT_TRUE(host::parseSettings(readText(hostSettingsFile()), written, error))
            << "written anew: " << error;
    }
    // The port that is gone stays remembered: it may be plugged in again.
    writeText(hostSettingsFile(), cases[2].text);
    const ProcessResult run = runBeside("zabrin-host.exe", "--seconds 0.3", 30000);
    EXPECT_NE(run.output.find("-- channel 3\n"), std::string::npos) << run.output;
    host::HostSettings written;
    std::string error;
    ASSERT_TRUE(host::parseSettings(readText(hostSettingsFile()), written, error)) << error;
    EXPECT_EQ(written.port, "Gone Synth");
    EXPECT_EQ(written.channel, 3);
    EXPECT_FALSE(exists(besideTestProgram("no-such.fxb"))) << "a forgotten bank is not made";
}

} // namespace
