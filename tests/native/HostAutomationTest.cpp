// A host that automates: what it sets through setParameter reaches the engine by the next
// audio block and a key's note text by the next idle or name request, from any thread, and
// the editor shows it without making the setting thread wait. A held mouse button whose
// polls stop (the editor closes) leaves nothing away from rest.
#include "EditorFixture.h"
#include "kit/OptionMenu.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

using namespace testing_host;

namespace {

using Messages = std::vector<std::string>;

constexpr int kKeyA = 0x41; // computer key 29: assignment 243, note 60 in program 0
constexpr int32_t kAssignmentOfA = 243;
constexpr int32_t kButtonOfA = 181;

class HostAutomationTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        headless::setCursor(400, 300);
        host.process();
        host.takeMidi();
    }
    void TearDown() override {
        headless::onWindowCreated(nullptr);
        headless::setKeyDown(kKeyA, false);
        headless::setKeyDown(platform::kVkLeftButton, false);
    }

    // setParameter as a host calls it, through the plug-in's AEffect record.
    void automate(int32_t index, float value) {
        vst::AEffect* e = host.edition().getAeffect();
        e->setParameter(e, index, value);
    }
    // The same from a thread of the host's own.
    void automateFromAnotherThread(int32_t index, float value) {
        std::thread([&] { automate(index, value); }).join();
    }
    Messages block() {
        host.process();
        return hex(host.takeMidi());
    }
    std::string parameterName(int32_t index) {
        char text[64] = {};
        host.dispatch(vst::effGetParamName, index, 0, text);
        return text;
    }
    void idle() { host.dispatch(vst::effEditIdle); }
    // Switches the mouse on as the editor or a program switch does (the panel notified), or
    // through automation; then holds the left button where a poll sees it.
    void holdLeftButton(bool automated = true) {
        if (automated) {
            automate(core::kParamMouseOn, 1.0f);
            block();
        } else {
            plugin().setParameter(core::kParamMouseOn, 1.0f);
            host.dispatch(vst::effSetProgram, 0, host.dispatch(vst::effGetProgram));
        }
        headless::setKeyDown(platform::kVkLeftButton, true);
        idle();
    }
    void moveCursorBy(int dx, int dy) {
        const platform::Point p = plugin().mouseEngine().cursor();
        headless::setCursor(p.x + dx, p.y + dy);
        idle();
    }
};

TEST_F(HostAutomationTest, PanelValuesReachTheEngineByTheNextBlock) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, float>> values;
        Messages pressingA;
    };
    const Case cases[] = {
        {"tran +12, velo 63",
         {{core::kParamTranspose, 0.5f + 12.0f / 72.0f}, {core::kParamVelocity, 0.5f}},
         {"90 48 3F 00"}},
        {"tran -36, velo 0.999",
         {{core::kParamTranspose, 0.0f}, {core::kParamVelocity, 0.999f}},
         {"90 18 7E 00"}},
        {"qwe on off", {{core::kParamKeyboardOn, 0.0f}}, {}},
        {"a value display derives nothing", {{135, 0.0f}}, {"90 3C 7F 00"}},
    };
    for (const Case& c : cases) {
        for (const auto& [index, value] : c.values) {
            automateFromAnotherThread(index, value);
        }
        headless::setKeyDown(kKeyA, true);
        EXPECT_EQ(block(), c.pressingA) << c.what;
        headless::setKeyDown(kKeyA, false);
        block();
        for (const auto& [index, value] :
             {std::pair{core::kParamTranspose, 0.5f}, std::pair{core::kParamVelocity, 1.0f},
              std::pair{core::kParamKeyboardOn, 1.0f}}) {
            automate(index, value);
        }
    }
}

TEST_F(HostAutomationTest, MouseSwitchAndAxisTargetsFollowAutomation) {
    open();
    holdLeftButton();
    EXPECT_EQ(block(), Messages{"E0 00 40 00"}) << "switched on by the host: the bend's centre";
    moveCursorBy(0, -10);
    EXPECT_EQ(block(), Messages{"E0 2E 48 00"});

    // The host moves the left Y axis to "mod" mid-press: the bend first comes back to its
    // centre, then modulation takes the travel.
    automateFromAnotherThread(core::kParamLeftY, 2.0f);
    EXPECT_EQ(block(), (Messages{"E0 00 40 00", "B0 01 10 00"}));
    EXPECT_EQ(block(), Messages{"B0 01 10 00"});
    // And to "----": modulation comes to rest, nothing more is sent.
    automate(core::kParamLeftY, 0.0f);
    EXPECT_EQ(block(), Messages{"B0 01 00 00"});
    EXPECT_EQ(block(), Messages{});

    headless::setKeyDown(platform::kVkLeftButton, false);
    idle();
    EXPECT_EQ(block(), Messages{});
}

// Showing an axis menu's new target polls the mouse first. The interface thread does that
// at once; any other thread (the audio thread, during automation playback) makes no system
// call and posts nothing: the menu waits for the next idle.
TEST_F(HostAutomationTest, AxisMenuFromAnotherThreadWaitsForTheIdle) {
    open();
    holdLeftButton();
    block();
    const kit::Control& menu = *editor().control(core::kParamLeftY);
    const int reads = headless::cursorReads();
    automateFromAnotherThread(core::kParamLeftY, 2.0f);
    EXPECT_EQ(headless::cursorReads(), reads) << "the mouse was polled on the host's thread";
    EXPECT_EQ(menu.getValue(), 1.0f) << "shown before the idle";
    EXPECT_TRUE(editor().isMarked(core::kParamLeftY));
    idle();
    EXPECT_EQ(menu.getValue(), 2.0f);

    automate(core::kParamLeftY, 3.0f); // the interface thread: polled and shown at once
    EXPECT_GT(headless::cursorReads(), reads + 1);
    EXPECT_EQ(menu.getValue(), 3.0f);
}

TEST_F(HostAutomationTest, MouseSwitchedOffByTheHostBringsAHeldButtonsTargetsToRest) {
    open();
    automate(core::kParamLeftX, 6.0f); // "vol", controller 7
    holdLeftButton();
    moveCursorBy(10, -10);
    EXPECT_EQ(block(), (Messages{"B0 07 10 00", "E0 2E 48 00"}));
    automateFromAnotherThread(core::kParamMouseOn, 0.0f);
    EXPECT_EQ(block(), (Messages{"B0 07 00 00", "E0 00 40 00"}));
    // Switched on again with the button still down: that press stays ended.
    automate(core::kParamMouseOn, 1.0f);
    block();
    moveCursorBy(10, -10);
    EXPECT_EQ(block(), Messages{});
    headless::setKeyDown(platform::kVkLeftButton, false);
    idle();
    EXPECT_EQ(block(), Messages{}) << "its zeros went out when it ended";
    // The next press plays from its own anchor.
    headless::setKeyDown(platform::kVkLeftButton, true);
    idle();
    EXPECT_EQ(block(), (Messages{"B0 07 00 00", "E0 00 40 00"}));
}

TEST_F(HostAutomationTest, ClosingTheEditorBringsAHeldButtonsTargetsToRest) {
    open();
    holdLeftButton(false);
    moveCursorBy(0, -10);
    EXPECT_EQ(block(), Messages{"E0 2E 48 00"});
    host.dispatch(vst::effEditClose);
    EXPECT_EQ(block(), Messages{"E0 00 40 00"}) << "the centre at once";
    EXPECT_EQ(block(), Messages{}) << "and nothing more for that press";

    // Reopened with the button still down: still nothing; its release sends nothing more.
    open();
    idle();
    EXPECT_EQ(block(), Messages{});
    headless::setKeyDown(platform::kVkLeftButton, false);
    idle();
    EXPECT_EQ(block(), Messages{});
    headless::setKeyDown(platform::kVkLeftButton, true);
    idle();
    EXPECT_EQ(block(), Messages{"E0 00 40 00"}) << "a new press plays";
}

TEST_F(HostAutomationTest, AssignmentTextFollowsWithoutAnEditor) {
    ASSERT_EQ(parameterName(kAssignmentOfA), "C3");
    automateFromAnotherThread(kAssignmentOfA, 62.0f);
    EXPECT_EQ(parameterName(kAssignmentOfA), "D3");
    automate(kAssignmentOfA, -2.0f);
    EXPECT_EQ(parameterName(kAssignmentOfA), "sus");
    automate(kAssignmentOfA, -1.0f);
    EXPECT_EQ(parameterName(kAssignmentOfA), "");
    headless::setKeyDown(kKeyA, true);
    EXPECT_EQ(block(), Messages{});
}

TEST_F(HostAutomationTest, AssignmentTextReachesTheOpenEditorByTheNextIdle) {
    const platform::WindowHandle window = open();
    headless::paintAll(window);
    headless::takeTextDraws();
    automateFromAnotherThread(kAssignmentOfA, 90.0f);
    idle();
    headless::paintWindow(window);
    std::vector<std::string> texts;
    for (const headless::TextDraw& t : headless::takeTextDraws()) {
        texts.push_back(t.text);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Gb5"), texts.end())
        << "key A repainted with its new note";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "C3"), texts.end());
}

TEST_F(HostAutomationTest, KeyButtonsFromTheHostStartNoLearning) {
    open();
    automate(kButtonOfA, 1.0f);
    block();
    idle();
    EXPECT_EQ(plugin().qwertyGroup().selectedKey.load(), -1);
    automate(kButtonOfA, 0.0f);
    EXPECT_EQ(plugin().getParameter(kAssignmentOfA), 60.0f);
}

// The host's thread sets parameters while the interface thread is inside open, holding the
// controls that are being made: the setting thread must not wait, and the values must show.
TEST_F(HostAutomationTest, SetParameterNeverWaitsForTheEditor) {
    std::future<void> automation;
    headless::onWindowCreated([&] {
        automation = std::async(std::launch::async, [&] {
            automate(core::kParamVelocity, 0.25f);
            automate(core::kParamLeftY, 2.0f);
        });
        ASSERT_EQ(automation.wait_for(std::chrono::seconds(2)), std::future_status::ready)
            << "setParameter waited for the editor's open";
        EXPECT_TRUE(editor().isMarked(core::kParamVelocity));
        EXPECT_TRUE(editor().isMarked(core::kParamLeftY));
    });
    open();
    headless::onWindowCreated(nullptr);
    automation.wait();
    idle();
    EXPECT_FALSE(editor().isMarked(core::kParamVelocity)) << "the idle showed it";
    EXPECT_EQ(editor().control(core::kParamVelocity)->getValue(), 0.25f);
    auto* menu = dynamic_cast<kit::OptionMenu*>(editor().control(core::kParamLeftY));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentEntry(), 2);
}

} // namespace
