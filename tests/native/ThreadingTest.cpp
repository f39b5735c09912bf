// The plug-in under a host's threads at once: an audio thread calling processReplacing,
// another switching programs and automating parameters, a third polling the mouse and
// playing the on-screen piano. Run under ThreadSanitizer this proves the shared state is
// race-free; in any build it checks that nothing malformed reaches the host.
#include "EngineFixture.h"

#include "groups/NoteText.h"

#include <atomic>
#include <set>
#include <string>
#include <thread>

using namespace testing_host;

namespace {

using ThreadingTest = EngineFixture;

TEST_F(ThreadingTest, AudioAutomationAndMouseThreadsAtOnce) {
    setNotified(core::kParamMouseOn, 1.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio([&] {
        while (!stop.load()) {
            host.process();
            blocks.fetch_add(1);
        }
    });
    std::thread automation([&] {
        for (int i = 0; i < 300; ++i) {
            host.dispatch(vst::effSetProgram, 0, i % 3);
            plugin().setParameter(core::kAssignmentFirst + i % groups::QwertyGroup::kKeyCount,
                                  static_cast<float>(i % 90));
            plugin().setParameter(core::kParamLeftY,
                                  static_cast<float>(i % engine::PanelGroup::kMenuEntryCount));
            headless::setKeyDown(0x41 + i % 26, i % 2 == 0);
        }
    });
    std::thread interface([&] {
        for (int i = 0; i < 300; ++i) {
            headless::setKeyDown(platform::kVkLeftButton, i % 4 < 2);
            headless::setCursor(100 + i, 500 - i);
            plugin().pollMouse();
            plugin().pianoNoteOn(48 + i % 24);
            plugin().pianoNoteOff(48 + i % 24);
        }
    });
    automation.join();
    interface.join();
    while (blocks.load() < 50) {
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();

    for (int k = 0; k < 26; ++k) {
        headless::setKeyDown(0x41 + k, false);
    }
    headless::setKeyDown(platform::kVkLeftButton, false);
    plugin().pollMouse();
    host.process();
    for (const MidiBytes& m : host.takeMidi()) {
        ASSERT_TRUE(m[0] == 0x90 || m[0] == 0xB0 || m[0] == 0xD0 || m[0] == 0xE0) << hex(m);
        ASSERT_LT(m[1], 0x80) << hex(m);
        ASSERT_LT(m[2], 0x80) << hex(m);
        ASSERT_EQ(m[3], 0) << hex(m);
    }
}

} // namespace

namespace {

// A host automating from its own thread while its interface thread opens and closes the
// editor: the controls must never be touched while they are being made or deleted.
TEST_F(ThreadingTest, AutomationWhileTheEditorOpensAndCloses) {
    void* const parent = reinterpret_cast<void*>(0x1000);
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            plugin().setParameter(core::kParamVelocity, static_cast<float>(i % 100) / 100.0f);
            plugin().setParameter(core::kParamLeftY,
                                  static_cast<float>(i % engine::PanelGroup::kMenuEntryCount));
            plugin().setParameter(core::kAssignmentFirst + i % groups::QwertyGroup::kKeyCount,
                                  static_cast<float>(i % 128));
        }
    });
    for (int cycle = 0; cycle < 40; ++cycle) {
        ASSERT_EQ(host.dispatch(vst::effEditOpen, 0, 0, parent), 1);
        host.dispatch(vst::effEditIdle);
        host.dispatch(vst::effEditClose);
    }
    stop.store(true);
    automation.join();
    EXPECT_EQ(plugin().getEditorWindow(), nullptr);
}

} // namespace

namespace {

// A key's note text is rewritten by learning and by program switches while the host asks
// for the name and the editor draws it: every reader sees one whole text, never a mix.
TEST_F(ThreadingTest, NoteTextsReadWhileLearningAndSwitchingPrograms) {
    std::set<std::string> whole{"", "sus", "oct-", "oct+", "err"};
    for (int note = 0; note < 128; ++note) {
        char text[groups::kNoteTextSize];
        groups::noteText(note, text);
        whole.insert(text);
    }
    constexpr int kKey = 29; // A
    const groups::ParamDescriptor& note =
        plugin().qwertyGroup().descriptor(groups::QwertyGroup::assignmentItem(kKey));
    std::atomic<bool> stop{false};
    std::thread learning([&] {
        for (int i = 0; !stop.load(); ++i) {
            plugin().qwertyGroup().selectedKey.store(kKey);
            if (i % 2 == 0) {
                plugin().learnNote(i % 128);
            } else {
                plugin().learnFromButton(core::kPanelFirst + 6 + i % 3); // sus, oct-, oct+
            }
        }
    });
    std::thread programs([&] {
        for (int i = 0; !stop.load(); ++i) {
            host.dispatch(vst::effSetProgram, 0, i % 3);
        }
    });
    std::string drawnMix; // the first text the editor's reads found broken
    std::thread editor([&] {
        char text[groups::kDescriptorTextSize];
        while (!stop.load() && drawnMix.empty()) {
            note.copyName(text, groups::kDescriptorTextSize);
            if (whole.count(text) == 0) {
                drawnMix = text;
            }
        }
    });
    std::string namedMix;
    for (int i = 0; i < 20000 && namedMix.empty(); ++i) {
        char text[vst::kMaxParamTextLength + 1] = {};
        host.dispatch(vst::effGetParamName, core::kAssignmentFirst + kKey, 0, text);
        if (whole.count(text) == 0) {
            namedMix = text;
        }
    }
    stop.store(true);
    learning.join();
    programs.join();
    editor.join();
    EXPECT_EQ(namedMix, "");
    EXPECT_EQ(drawnMix, "");
}

// A poll thread sees the cursor with the left button up, then presses the button somewhere
// else; the button never moves while held, so every travel the audio thread sends is zero,
// the bend's centre. A press paired with an older poll's cursor or anchor would bend.
TEST_F(ThreadingTest, HeldFlagCursorAndAnchorComeFromTheSamePolls) {
    setNotified(core::kParamMouseOn, 1.0f);
    std::atomic<bool> stop{false};
    std::atomic<int> bends{0};
    std::atomic<int> offCentre{0};
    std::thread audio([&] {
        while (!stop.load()) {
            host.process();
            for (const MidiBytes& m : host.takeMidi()) {
                if (m[0] == 0xE0) {
                    bends.fetch_add(1);
                    if (m[1] != 0x00 || m[2] != 0x40) {
                        offCentre.fetch_add(1);
                    }
                }
            }
        }
    });
    for (int i = 0; i < 300000; ++i) {
        headless::setKeyDown(platform::kVkLeftButton, false);
        headless::setCursor(100, 100 + i % 7);
        plugin().pollMouse();
        headless::setCursor(600, 500 + i % 13);
        headless::setKeyDown(platform::kVkLeftButton, true);
        plugin().pollMouse();
        plugin().pollMouse();
    }
    stop.store(true);
    audio.join();
    headless::setKeyDown(platform::kVkLeftButton, false);
    plugin().pollMouse();
    EXPECT_GT(bends.load(), 0);
    EXPECT_EQ(offCentre.load(), 0);
}

} // namespace
