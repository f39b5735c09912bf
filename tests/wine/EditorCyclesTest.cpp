// A long session's editor: a host opens and closes the real DLL's editor a thousand times
// (each open makes a window and 276 controls and paints them, each close destroys them all),
// and the process's GDI and USER object counts end where they began. It puts a window on the
// desktop, so it runs with the input tests.
#include "EditorWindow.h"
#include "GuiObjects.h"
#include "PluginFixture.h"

#include <chrono>
#include <cstdio>

using namespace wine_test;

namespace {

constexpr int kCycles = 1000;

class EditorCyclesTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        plugin->dispatch(vst::effMainsChanged, 0, 1);
    }
    void TearDown() override {
        if (plugin && window.editor()) {
            plugin->dispatch(vst::effEditClose);
        }
    }

    // Open, paint, idle, close, as a host does when the user shows and hides the editor.
    bool cycle() {
        if (plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()) != 1 || !window.editor()) {
            return false;
        }
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        plugin->dispatch(vst::effEditClose);
        EditorWindow::pump();
        return window.editor() == nullptr;
    }

    EditorWindow window{554, 250};
};

TEST_F(EditorCyclesTest, AThousandOpenCloseCyclesLeaveTheObjectCountsFlat) {
    ASSERT_TRUE(cycle()); // what the system sets up once (fonts, window class) is there now
    const ObjectCounts before = countObjects();
    ASSERT_GT(before.gdiIndexed + static_cast<int>(before.gdiResources), 0);

    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    while (done < kCycles && cycle()) {
        ++done;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d editor open/close cycles in %.1f s\n", done, took.count());
    ASSERT_EQ(done, kCycles) << "the editor did not open or close at cycle " << done;
    EXPECT_EQ(countObjects(), before) << "before: " << before;
}

} // namespace
