// The editor as the host drives it: its rectangle, the child window that open makes and close
// destroys, idle with and without a window, the key answers, and hosts that close the editor
// at the wrong moment.
#include "EditorFixture.h"
#include "vst2/AEffEditor.h"

using namespace testing_host;

namespace {

using EditorLifecycleTest = EditorTest;

TEST_F(EditorLifecycleTest, RectangleComesFromTheBackgroundBeforeTheFirstOpen) {
    vst::ERect* rect = nullptr;
    EXPECT_EQ(host.dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 250);
    EXPECT_EQ(rect->right, 554);
    EXPECT_EQ(host.edition().getAeffect()->flags & vst::effFlagsHasEditor, vst::effFlagsHasEditor);
}

TEST_F(EditorLifecycleTest, OpenMakesAChildWindowAndCloseDestroysIt) {
    ASSERT_TRUE(headless::windows().empty());
    platform::WindowHandle window = open();
    ASSERT_NE(window, nullptr);
    auto windows = headless::windows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].handle, window);
    EXPECT_EQ(windows[0].parent, &parentWindow);
    EXPECT_EQ(windows[0].area.left, 0);
    EXPECT_EQ(windows[0].area.top, 0);
    EXPECT_EQ(windows[0].area.right, 554);
    EXPECT_EQ(windows[0].area.bottom, 250);

    host.dispatch(vst::effEditClose);
    EXPECT_TRUE(headless::windows().empty());
    EXPECT_EQ(plugin().getEditorWindow(), nullptr);
    EXPECT_EQ(editor().getFrame(), nullptr);

    // A second close, and idle while closed, are harmless; a new open makes a new window.
    host.dispatch(vst::effEditClose);
    host.dispatch(vst::effEditIdle);
    open();
    EXPECT_EQ(headless::windows().size(), 1u);
}

TEST_F(EditorLifecycleTest, OpenCloseCyclesReleaseWhatTheyTake) {
    kit::Bitmap* background = editor().backgroundBitmap();
    ASSERT_EQ(background->referenceCount(), 1);
    for (int cycle = 0; cycle < 3; ++cycle) {
        open();
        // The frame, four displays, 65 key buttons and four menus share the background.
        EXPECT_EQ(background->referenceCount(), 1 + 1 + 4 + 65 + 4);
        host.dispatch(vst::effEditClose);
        EXPECT_EQ(background->referenceCount(), 1);
    }
    // A host that opens again without closing gets one window, not two.
    open();
    open();
    EXPECT_EQ(headless::windows().size(), 1u);
    EXPECT_EQ(background->referenceCount(), 1 + 1 + 4 + 65 + 4);
}

TEST_F(EditorLifecycleTest, ReopenedEditorShowsValuesSetWhileClosed) {
    open();
    host.dispatch(vst::effEditClose);
    vst::AEffect* e = host.edition().getAeffect();
    e->setParameter(e, 136, 0.25f);
    e->setParameter(e, 150, 3.0f);
    open();
    EXPECT_EQ(editor().control(136)->getValue(), 0.25f);
    EXPECT_EQ(editor().control(135)->getValue(), 0.25f); // its display
    EXPECT_EQ(editor().control(150)->getValue(), 3.0f);
    EXPECT_EQ(editor().control(214)->getValue(), plugin().getParameter(214));
}

TEST_F(EditorLifecycleTest, EachInstanceHasItsOwnEditorWindow) {
    platform::WindowHandle first = open();
    TestHost other;
    ASSERT_NE(other.load(), nullptr);
    int otherParent = 0;
    other.dispatch(vst::effEditOpen, 0, 0, &otherParent);
    platform::WindowHandle second = other.plugin().getEditorWindow();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);
    other.dispatch(vst::effEditClose);
    EXPECT_EQ(plugin().getEditorWindow(), first);
}

TEST_F(EditorLifecycleTest, IdlePollsTheMouseWhetherOpenOrNot) {
    // The mouse engine reads the cursor on each poll while it is switched on.
    plugin().panelGroup().setValue(engine::PanelGroup::kMouseSwitch, 1.0f);
    plugin().panelGroup().onChange(engine::PanelGroup::kMouseSwitch);
    const int before = headless::cursorReads();
    host.dispatch(vst::effEditIdle);
    EXPECT_EQ(headless::cursorReads(), before + 1);
    open();
    const int opened = headless::cursorReads();
    host.dispatch(vst::effEditIdle);
    EXPECT_EQ(headless::cursorReads(), opened + 1);
}

TEST_F(EditorLifecycleTest, KeysAreLeftToTheHost) {
    vst::VstKeyCode key{};
    EXPECT_EQ(host.dispatch(vst::effEditKeyDown, 'A', 0, nullptr, 0.0f), -1);
    EXPECT_EQ(host.dispatch(vst::effEditKeyUp, 'A', 0, nullptr, 0.0f), -1);
    open();
    EXPECT_EQ(host.edition().getEditor()->onKeyDown(key), -1);
    EXPECT_EQ(host.dispatch(vst::effEditKeyDown, 'A', 0, nullptr, 0.0f), -1);
    EXPECT_EQ(host.dispatch(vst::effEditKeyUp, 'A', 0, nullptr, 0.0f), -1);
}

// A host that closes the editor from inside a callback that the editor's mouse handling
// makes: the controls involved must not run on after they were freed (ASan watches), the
// host's gesture is closed, a held piano note is let go, and the editor opens again.
class HostileCloseTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        open();
        host.takeCalls();
        host.takeMidi();
    }
    void closeOn(int32_t opcode) {
        host.reenter = [this, opcode](int32_t call) {
            if (call == opcode && plugin().getEditorWindow()) {
                host.dispatch(vst::effEditClose);
            }
        };
    }
    std::vector<HostCall> gestureCalls() {
        std::vector<HostCall> found;
        for (const HostCall& c : host.takeCalls()) {
            if (c.opcode == vst::audioMasterBeginEdit || c.opcode == vst::audioMasterEndEdit) {
                found.push_back(c);
            }
        }
        return found;
    }
    void expectClosedAndReopens() {
        host.reenter = nullptr;
        EXPECT_EQ(plugin().getEditorWindow(), nullptr);
        EXPECT_TRUE(headless::windows().empty());
        EXPECT_NE(open(), nullptr);
        host.dispatch(vst::effEditIdle);
    }
};

headless::MouseStep heldAt(int x, int y) {
    headless::MouseStep s;
    s.left = true;
    s.x = x;
    s.y = y;
    return s;
}

TEST_F(HostileCloseTest, WhileAKnobIsDragged) {
    editor().setKnobMode(kit::kLinearMode);
    closeOn(vst::audioMasterIdle);
    leftClick({470, 130}, {heldAt(470, 145), heldAt(470, 160), heldAt(470, 175)});
    const auto calls = gestureCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, vst::audioMasterBeginEdit);
    EXPECT_EQ(calls[1].opcode, vst::audioMasterEndEdit);
    EXPECT_EQ(calls[1].index, 136);
    expectClosedAndReopens();
}

TEST_F(HostileCloseTest, WhileAPianoKeyIsHeld) {
    closeOn(vst::audioMasterIdle);
    leftClick({244, 200}, {heldAt(244, 200), heldAt(244, 200)});
    host.process();
    EXPECT_EQ(hex(host.takeMidi()), (std::vector<std::string>{"90 3C 7F 00", "90 3C 00 00"}));
    EXPECT_EQ(plugin().getParameter(36), 0.0f);
    expectClosedAndReopens();
}

TEST_F(HostileCloseTest, WhileThePopupMenuIsOpen) {
    headless::whilePopupOpen([this] { host.dispatch(vst::effEditClose); });
    headless::queuePopupAnswer(2);
    leftClick({535, 33});
    EXPECT_EQ(plugin().getParameter(149), 1.0f) << "a menu closed under the user chooses nothing";
    expectClosedAndReopens();
}

TEST_F(HostileCloseTest, FromInsideTheAutomationOfAClick) {
    closeOn(vst::audioMasterAutomate);
    leftClick({540, 18}); // the mouse switch
    EXPECT_EQ(plugin().getParameter(143), 1.0f);
    expectClosedAndReopens();
}

TEST_F(EditorLifecycleTest, WindowThatTheSystemRefusesIsAFailedOpenAndTheNextOpenWorks) {
    headless::refuseWindows(true);
    EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, &parentWindow), 0) << "no window, no editor";
    EXPECT_EQ(plugin().getEditorWindow(), nullptr);
    host.dispatch(vst::effEditIdle);
    host.dispatch(vst::effEditClose);
    headless::refuseWindows(false);
    EXPECT_NE(open(), nullptr);
}

} // namespace
