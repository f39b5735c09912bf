// Hosts that give each plug-in window a thread of its own: two instances of the real DLL,
// each made on its own interface thread, open and close their editors in host windows of
// those threads at the same time, again and again. Every open must give an editor and every
// close must take it away, and the editor's window class must be gone once both are closed.
// The editors put windows on the desktop, so this runs with the input tests.
#include "EditorWindow.h"
#include "PluginFixture.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

using namespace wine_test;

namespace {

constexpr int kCyclesPerThread = 150;

// What one interface thread saw.
struct ThreadReport {
    int opened = 0;      // opens that answered 1 and gave an editor window
    int closed = 0;      // closes that took the editor window away
    std::string failure; // the first thing that went wrong, if anything did
    std::string editorClass;
};

// One host thread: its own instance and window, then `kCyclesPerThread` editor cycles,
// started together with the other thread's.
void interfaceThread(host::PluginEntry entry, std::atomic<int>& ready, ThreadReport& report) {
    host::HostRecorder recorder;
    std::unique_ptr<host::PluginInstance> plugin = host::PluginInstance::create(entry, recorder);
    if (!plugin) {
        report.failure = "`main` made no instance";
        ready.fetch_add(1);
        return;
    }
    plugin->dispatch(vst::effOpen);
    EditorWindow window{554, 250};
    ready.fetch_add(1);
    while (ready.load() < 2) {
        std::this_thread::yield();
    }
    for (int cycle = 0; cycle < kCyclesPerThread && report.failure.empty(); ++cycle) {
        if (plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()) != 1 || !window.editor()) {
            report.failure = "the editor did not open at cycle " + std::to_string(cycle);
            break;
        }
        ++report.opened;
        if (report.editorClass.empty()) {
            char name[256] = {};
            GetClassNameA(window.editor(), name, sizeof(name));
            report.editorClass = name;
        }
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        plugin->dispatch(vst::effEditClose);
        EditorWindow::pump();
        if (window.editor()) {
            report.failure = "the editor stayed after its close at cycle " + std::to_string(cycle);
            break;
        }
        ++report.closed;
    }
    plugin->close();
}

class EditorThreadsTest : public PluginTest {};

TEST_F(EditorThreadsTest, TwoInterfaceThreadsOpenAndCloseEditorsAtOnce) {
    plugin.reset(); // the instances of this test are made on the threads that use them
    std::atomic<int> ready{0};
    ThreadReport first;
    ThreadReport second;
    std::thread a(interfaceThread, library.entry(), std::ref(ready), std::ref(first));
    std::thread b(interfaceThread, library.entry(), std::ref(ready), std::ref(second));
    a.join();
    b.join();

    for (const ThreadReport* report : {&first, &second}) {
        EXPECT_EQ(report->failure, "");
        EXPECT_EQ(report->opened, kCyclesPerThread);
        EXPECT_EQ(report->closed, kCyclesPerThread);
    }
    ASSERT_FALSE(first.editorClass.empty());
    WNDCLASSEXA leftover{};
    leftover.cbSize = sizeof(leftover);
    EXPECT_FALSE(GetClassInfoExA(static_cast<HINSTANCE>(library.handle()),
                                 first.editorClass.c_str(), &leftover))
        << "the editor's window class stayed registered with no editor open";
}

} // namespace
