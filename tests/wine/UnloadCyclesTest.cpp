// A host that loads the plug-in when the user adds it and unloads it when the last instance
// goes: each cycle loads the real DLL, makes an instance, plays a block, opens its editor in
// a window of the host, idles and closes it, switches off, closes and frees the DLL. Blocks and
// automation come from a thread of their own, as a host's audio thread, while the editor is
// open. What the
// DLL took from the process must go with it, or a long session ends with the host out of
// thread-local storage, handles or windows. The editor puts a window on the desktop, so this
// runs with the input tests.
#include "EditorWindow.h"
#include "GuiObjects.h"
#include "PluginFixture.h"

#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

using namespace wine_test;

namespace {

constexpr int kCycles = 300;

// What the process holds. The next free TLS index and the next handle's number are the
// lowest free slots of their tables, so they grow only while slots stay taken; Wine answers
// 0 to GetProcessHandleCount and GetGuiResources.
struct ProcessResources {
    DWORD nextTlsIndex = 0;
    uintptr_t nextHandle = 0;
    int threads = 0;
    ObjectCounts objects{};

    bool operator==(const ProcessResources& o) const {
        return nextTlsIndex == o.nextTlsIndex && nextHandle == o.nextHandle &&
               threads == o.threads && objects == o.objects;
    }
};

std::ostream& operator<<(std::ostream& out, const ProcessResources& r) {
    return out << "next TLS index " << r.nextTlsIndex << ", next handle 0x" << std::hex
               << r.nextHandle << std::dec << ", " << r.threads << " threads, " << r.objects;
}

int countThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return -1;
    }
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return count;
}

ProcessResources measure() {
    ProcessResources r;
    r.nextTlsIndex = TlsAlloc();
    TlsFree(r.nextTlsIndex);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    r.nextHandle = reinterpret_cast<uintptr_t>(event);
    CloseHandle(event);
    r.threads = countThreads();
    r.objects = countObjects();
    return r;
}

// What one cycle saw of the DLL: its module handle and its editor window's class, to ask
// after the unload whether the class went with it.
struct CycleTrace {
    HMODULE module = nullptr;
    std::string editorClass;
};

class UnloadCyclesTest : public ::testing::Test {
protected:
    // One load-to-unload cycle. Any step that fails ends the test with the reason.
    void cycle(CycleTrace& trace) {
        host::PluginLibrary library;
        std::string error;
        ASSERT_TRUE(library.load(besideTestProgram("zabrin.dll"), error)) << error;
        trace.module = static_cast<HMODULE>(library.handle());
        host::HostRecorder recorder;
        std::unique_ptr<host::PluginInstance> plugin =
            host::PluginInstance::create(library.entry(), recorder);
        ASSERT_NE(plugin, nullptr);
        plugin->dispatch(vst::effOpen);
        plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        plugin->dispatch(vst::effSetBlockSize, 0, 256);
        plugin->dispatch(vst::effMainsChanged, 0, 1);
        plugin->process(256);

        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
        std::thread audio([&plugin] {
            plugin->setParameter(0, 0.5f);
            plugin->process(256);
        });
        audio.join();
        ASSERT_NE(window.editor(), nullptr);
        char name[256] = {};
        GetClassNameA(window.editor(), name, sizeof(name));
        trace.editorClass = name;
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        plugin->dispatch(vst::effEditClose);
        EditorWindow::pump();
        ASSERT_EQ(window.editor(), nullptr);

        plugin->dispatch(vst::effMainsChanged, 0, 0);
        plugin->close();
        plugin.reset();
    } // FreeLibrary

    EditorWindow window{554, 250};
};

TEST_F(UnloadCyclesTest, AnUnloadedLibraryLeavesTheProcessAsItFoundIt) {
    // What Wine and the process set up once, on the first load or the first window, is there
    // from here on.
    CycleTrace trace;
    ASSERT_NO_FATAL_FAILURE(cycle(trace));
    const ProcessResources before = measure();
    ASSERT_GT(before.threads, 0);

    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < kCycles; ++done) {
        ASSERT_NO_FATAL_FAILURE(cycle(trace)) << "at cycle " << done;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const ProcessResources after = measure();
    std::printf("%d load/editor/unload cycles in %.1f s; before: %s; after: %s\n", kCycles,
                took.count(), testing::PrintToString(before).c_str(),
                testing::PrintToString(after).c_str());

    EXPECT_EQ(after.nextTlsIndex, before.nextTlsIndex) << "TLS slots stayed taken";
    EXPECT_EQ(after.nextHandle, before.nextHandle) << "handles stayed open";
    EXPECT_EQ(after.threads, before.threads) << "threads outlived the library";
    EXPECT_EQ(after.objects, before.objects) << "GDI or USER objects stayed";
    ASSERT_FALSE(trace.editorClass.empty());
    WNDCLASSEXA leftover{};
    leftover.cbSize = sizeof(leftover);
    EXPECT_FALSE(GetClassInfoExA(trace.module, trace.editorClass.c_str(), &leftover))
        << "the editor's window class " << trace.editorClass << " outlived the library";
}

} // namespace
