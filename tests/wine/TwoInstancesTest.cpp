// Two instances of the plug-in in one process, as a host with two tracks has them: both made
// through the one loaded DLL's `main`, both editors open in host windows of their own. Each
// instance repaints its own editor window and never the other's, on a program switch and
// when one of its keys learns a note from a click on its piano. These tests put windows on
// the desktop and click them, so they run with the input tests.
#include "Click.h"
#include "EditorWindow.h"
#include "InputInjector.h"
#include "PluginFixture.h"

#include <array>
#include <memory>
#include <vector>

using namespace wine_test;

namespace {

// A rectangle as left, top, right, bottom: comparable and printable.
using Area = std::array<LONG, 4>;
using Areas = std::vector<Area>;
constexpr Area kNothing{};

constexpr int kWidth = 554;
constexpr int kHeight = 250;
constexpr int32_t kAssignmentOfQ = 229; // computer key 15, "Q"
constexpr POINT kKeyQ{160, 70};
constexpr POINT kPianoE3{269, 200}; // upper section of note 64
// Key Q's button (152, 55, 21 x 28) and the pixel beyond its right and bottom edges: what
// learning repaints.
constexpr Area kKeyQRepaint{152, 55, 174, 84};
constexpr Area kWholeEditor{0, 0, kWidth, kHeight};

Area corners(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// What `window` repaints at its next WM_PAINT; all zero when nothing is pending.
Area pendingRepaint(HWND window) {
    RECT r{};
    GetUpdateRect(window, &r, FALSE);
    return corners(r);
}

// The area each WM_PAINT of a window repaints, read with GetUpdateRect before the window's
// own procedure validates it. Needed where the plug-in dispatches paint messages itself, as
// an editor does while it tracks a click.
class PaintLog {
public:
    explicit PaintLog(HWND watched) : window(watched) {
        SetPropA(window, kProperty, this);
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaintLog::proc)));
    }
    ~PaintLog() {
        if (IsWindow(window)) {
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
            RemovePropA(window, kProperty);
        }
    }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;

    Areas take() {
        Areas taken;
        taken.swap(paints);
        return taken;
    }

private:
    static constexpr char kProperty[] = "ZabrinTestPaintLog";

    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = static_cast<PaintLog*>(GetPropA(window, kProperty));
        if (!self) {
            return DefWindowProcA(window, message, wParam, lParam);
        }
        RECT area{};
        if (message == WM_PAINT && GetUpdateRect(window, &area, FALSE)) {
            self->paints.push_back(corners(area));
        }
        return CallWindowProcA(self->original, window, message, wParam, lParam);
    }

    HWND window;
    WNDPROC original = nullptr;
    Areas paints;
};

// One instance with its editor open in a host window of its own.
struct Track {
    host::HostRecorder recorder;
    std::unique_ptr<host::PluginInstance> plugin; // closed before the recorder goes
    std::unique_ptr<EditorWindow> window;
    std::unique_ptr<PaintLog> paints;

    HWND editor() const { return window->editor(); }
};

class TwoInstancesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(library.load(besideTestProgram("zabrin.dll"), error)) << error;
        // Both made before either editor opens, as a host restoring a session does.
        for (Track* track : {&a, &b}) {
            track->plugin = host::PluginInstance::create(library.entry(), track->recorder);
            ASSERT_NE(track->plugin, nullptr);
            track->plugin->dispatch(vst::effMainsChanged, 0, 1);
        }
        openIn(a, EditorWindow::kTop);
        openIn(b, EditorWindow::kTop + kHeight + 50); // below a's, not overlapping
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(a.editor(), b.editor());
        settle();
    }
    void TearDown() override {
        input.releaseAll();
        for (Track* track : {&a, &b}) {
            track->paints.reset();
            if (track->plugin && track->window && track->editor()) {
                track->plugin->dispatch(vst::effEditClose);
            }
        }
    }

    void openIn(Track& track, int top) {
        track.window = std::make_unique<EditorWindow>(kWidth, kHeight, EditorWindow::kLeft, top);
        ASSERT_EQ(track.plugin->dispatch(vst::effEditOpen, 0, 0, track.window->handle()), 1);
        ASSERT_NE(track.editor(), nullptr);
        track.paints = std::make_unique<PaintLog>(track.editor());
    }

    // Dispatches every waiting message and lets both editors idle and paint: afterwards
    // neither window has anything left to repaint and the paint logs are empty.
    void settle() {
        for (Track* track : {&a, &b}) {
            EditorWindow::pump();
            track->plugin->dispatch(vst::effEditIdle);
            UpdateWindow(track->editor());
        }
        EditorWindow::pump();
        for (Track* track : {&a, &b}) {
            ASSERT_EQ(pendingRepaint(track->editor()), kNothing);
            track->paints->take();
        }
    }

    void clickIn(Track& track, POINT at) {
        click(input, track.window->toScreen(at.x, at.y));
        track.plugin->dispatch(vst::effEditIdle);
    }

    host::PluginLibrary library; // unloaded after both instances are closed
    Track a;
    Track b;
    host::InputInjector input; // releases whatever a failing test left down
};

TEST_F(TwoInstancesTest, ProgramSwitchRepaintsOnlyTheSwitchingInstancesEditor) {
    struct Switch {
        Track* switching;
        Track* other;
        int program;
    };
    const Switch switches[] = {{&a, &b, 1}, {&b, &a, 2}, {&b, &a, 0}, {&a, &b, 2}};
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.switching == &a ? "a switches" : "b switches");
        s.switching->plugin->dispatch(vst::effSetProgram, 0, s.program);
        EXPECT_EQ(s.switching->plugin->dispatch(vst::effGetProgram), s.program);
        EXPECT_EQ(pendingRepaint(s.switching->editor()), kWholeEditor);
        EXPECT_EQ(pendingRepaint(s.other->editor()), kNothing);
        settle();
    }
}

TEST_F(TwoInstancesTest, LearningRepaintsTheLearningKeyInItsOwnEditorOnly) {
    struct Learning {
        Track* learner;
        Track* other;
    };
    for (const Learning& l : {Learning{&a, &b}, Learning{&b, &a}}) {
        SCOPED_TRACE(l.learner == &a ? "a learns" : "b learns");
        const float otherAssignment = l.other->plugin->getParameter(kAssignmentOfQ);
        ASSERT_NE(l.learner->plugin->getParameter(kAssignmentOfQ), 64.0f);
        clickIn(*l.learner, kKeyQ); // selects the key
        settle();
        clickIn(*l.learner, kPianoE3);
        EXPECT_EQ(l.learner->plugin->getParameter(kAssignmentOfQ), 64.0f);
        EXPECT_EQ(l.other->plugin->getParameter(kAssignmentOfQ), otherAssignment);
        EXPECT_EQ(l.learner->paints->take(), Areas{kKeyQRepaint});
        EXPECT_TRUE(l.other->paints->take().empty());
        EXPECT_EQ(pendingRepaint(l.other->editor()), kNothing);
        settle();
    }
}

} // namespace
