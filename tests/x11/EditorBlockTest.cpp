// A block's MIDI from the editor's thread and from the keys goes to the host in one call: a
// host keeping only the last audioMasterProcessEvents call of each block still gets a piano
// click with a key press, and a mouse release with a key press, whole. The test's thread is
// both the host's interface thread (idles) and its audio thread (one block at a time).
#include "EditorWindowFixture.h"
#include "core/ParamIndex.h"
#include "platform/Input.h"

#include <functional>

using namespace x11_testing;

namespace {

constexpr int kPianoE3X = 269; // the upper section of note 64
constexpr int kPianoE3Y = 200;
constexpr int kKeycodeA = 38; // C3 in the first factory program
constexpr int kKeycodeS = 39; // D3
constexpr int kVkA = 0x41;
constexpr int kVkS = 0x53;

class EditorBlockTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        keepLastCallOfBlock = true;
        ASSERT_NE(open(), 0u);
        idle(3);
        takeMidi();
    }
    void TearDown() override {
        for (int keycode : {kKeycodeA, kKeycodeS}) {
            XTestFakeKeyEvent(hands.display, keycode, False, 0);
        }
        XTestFakeButtonEvent(hands.display, 1, False, 0);
        XSync(hands.display, False);
        EditorWindowTest::TearDown();
    }

    // Idles the editor, without audio blocks, until `done` holds (the shared guard against a
    // hang at most).
    bool idleOnlyUntil(const std::function<bool()>& done) {
        return test_wait::waitUntil(
            [&] {
                if (done()) {
                    return true;
                }
                dispatch(vst::effEditIdle);
                return false;
            },
            test_wait::kHangGuard, std::chrono::milliseconds(5));
    }
    // A key held with XTest, once the plug-in's key watch has seen it.
    bool key(int keycode, int virtualKey, bool down) {
        XTestFakeKeyEvent(hands.display, static_cast<unsigned>(keycode), down ? True : False, 0);
        XSync(hands.display, False);
        return idleOnlyUntil([&] { return (platform::keyState(virtualKey) != 0) == down; });
    }
    std::vector<std::string> block() {
        processBlock();
        return takeMidi();
    }
};

TEST_F(EditorBlockTest, PianoClickAndKeyInOneBlock) {
    hands.click(kParentX + kPianoE3X, kParentY + kPianoE3Y);
    // The click is handled at the idles that follow; no audio block runs meanwhile.
    for (int i = 0; i < 40; ++i) {
        dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(key(kKeycodeA, kVkA, true));
    EXPECT_EQ(block(), (std::vector<std::string>{"90 40 7F", "90 40 00", "90 3C 7F"}))
        << "the click's messages first, then the key";
    ASSERT_TRUE(key(kKeycodeA, kVkA, false));
    EXPECT_EQ(block(), std::vector<std::string>{"90 3C 00"});
}

TEST_F(EditorBlockTest, MouseReleaseAndKeyPressInOneBlock) {
    effect->setParameter(effect, core::kParamMouseOn, 1.0f);
    processBlock(); // the panel follows the host at the next block
    hands.moveTo(kParentX + kEditorWidth + 100, kParentY + kEditorHeight + 100);
    XTestFakeButtonEvent(hands.display, 1, True, 0);
    XSync(hands.display, False);
    const auto& left = plugin().mouseEngine().left();
    ASSERT_TRUE(idleOnlyUntil([&] { return left.held.load() == 1; }));
    ASSERT_TRUE(key(kKeycodeS, kVkS, true));
    EXPECT_EQ(block(), (std::vector<std::string>{"E0 00 40", "90 3E 7F"})) << "travel, then keys";

    XTestFakeButtonEvent(hands.display, 1, False, 0);
    XSync(hands.display, False);
    ASSERT_TRUE(idleOnlyUntil([&] { return left.held.load() == 0; }));
    ASSERT_TRUE(key(kKeycodeA, kVkA, true));
    ASSERT_TRUE(key(kKeycodeS, kVkS, false));
    EXPECT_EQ(block(), (std::vector<std::string>{"E0 00 40", "90 3C 7F", "90 3E 00"}))
        << "the release's centre, then keys";
    ASSERT_TRUE(key(kKeycodeA, kVkA, false));
    EXPECT_EQ(block(), std::vector<std::string>{"90 3C 00"});
}

} // namespace
