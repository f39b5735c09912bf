// The real DLL hands all of a block's MIDI to the host in one audioMasterProcessEvents call.
// The host here keeps only the last call of each block, as some hosts do (a block's later
// call replaces what its earlier calls gave): keys pressed together, a release and a press,
// a piano click or a mouse release with a key all arrive whole, in order. The editor is open
// in a window of the test; the test calls processReplacing itself, a block at a time.
// These tests share the desktop's input state and run one at a time.
#include "Click.h"
#include "EditorWindow.h"
#include "InputInjector.h"
#include "PluginFixture.h"

#include <windows.h>

using namespace wine_test;
using host::MouseButton;

namespace {

constexpr int32_t kBlock = 128;
constexpr int32_t kMouseOn = 143;
constexpr POINT kPianoE3{269, 200}; // upper section of note 64

Bytes noteOn(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x7F, 0x00};
}
Bytes noteOff(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x00, 0x00};
}
const Bytes kSustainOn = {0xB0, 0x40, 0x7F, 0x00};
const Bytes kSustainOff = {0xB0, 0x40, 0x00, 0x00};
const Bytes kBendCentre = {0xE0, 0x00, 0x40, 0x00};

class BlockEventsTest : public PluginTest {
protected:
    void SetUp() override {
        recorder.eventHabit = host::HostRecorder::EventHabit::kKeepLastCallOfBlock;
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        switchOn(kBlock);
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        ASSERT_TRUE(block().empty()) << "a key was down before the test began";
    }
    void TearDown() override {
        input.releaseAll();
        if (plugin && window.editor()) {
            plugin->dispatch(vst::effEditClose);
        }
    }

    // One audio callback: what reached the host, which must have come in one call at most.
    std::vector<Bytes> block() {
        recorder.takeCalls();
        plugin->process(kBlock);
        const std::vector<Bytes> got = takeBytes();
        EXPECT_EQ(recorder.callsWith(vst::audioMasterProcessEvents).size(), got.empty() ? 0u : 1u);
        return got;
    }

    EditorWindow window{554, 250};
    host::InputInjector input; // releases whatever a failing test left down
};

TEST_F(BlockEventsTest, KeysChangingTogetherArriveWhole) {
    ASSERT_TRUE(input.keyDown('A'));
    ASSERT_TRUE(input.keyDown(VK_SPACE));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOn(60), kSustainOn}));
    ASSERT_TRUE(input.keyUp('A'));
    ASSERT_TRUE(input.keyUp(VK_SPACE));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOff(60), kSustainOff}));

    for (int key : {'G', 'F', 'D', 'S', 'A'}) {
        ASSERT_TRUE(input.keyDown(key));
    }
    EXPECT_EQ(block(),
              (std::vector<Bytes>{noteOn(60), noteOn(62), noteOn(64), noteOn(65), noteOn(67)}));
    input.releaseAll();
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOff(60), noteOff(62), noteOff(64), noteOff(65),
                                           noteOff(67)}));
}

TEST_F(BlockEventsTest, AReleaseAndAPressInOneBlock) {
    ASSERT_TRUE(input.keyDown('S'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOn(62)});
    ASSERT_TRUE(input.keyUp('S'));
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOn(60), noteOff(62)})) << "in key order";
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOff(60)}) << "no note hangs";
}

TEST_F(BlockEventsTest, PianoClickAndKeyInOneBlock) {
    click(input, window.toScreen(kPianoE3.x, kPianoE3.y));
    plugin->dispatch(vst::effEditIdle);
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOn(64), noteOff(64), noteOn(60)}))
        << "the click's messages first, then the key";
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOff(60)});
}

TEST_F(BlockEventsTest, MouseReleaseAndKeyPressInOneBlock) {
    plugin->setParameter(kMouseOn, 1.0f);
    plugin->dispatch(vst::effSetProgram, 0, plugin->dispatch(vst::effGetProgram));
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    ASSERT_TRUE(input.moveCursor(x, y));
    ASSERT_TRUE(input.buttonDown(MouseButton::kPrimary));
    plugin->dispatch(vst::effEditIdle); // the poll anchors where the button went down
    ASSERT_TRUE(input.keyDown('S'));
    EXPECT_EQ(block(), (std::vector<Bytes>{kBendCentre, noteOn(62)})) << "travel, then keys";
    ASSERT_TRUE(input.buttonUp(MouseButton::kPrimary));
    plugin->dispatch(vst::effEditIdle); // the poll finds the release
    ASSERT_TRUE(input.keyDown('A'));
    ASSERT_TRUE(input.keyUp('S'));
    EXPECT_EQ(block(), (std::vector<Bytes>{kBendCentre, noteOn(60), noteOff(62)}))
        << "the release's centre, then keys";
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOff(60)});
}

} // namespace
