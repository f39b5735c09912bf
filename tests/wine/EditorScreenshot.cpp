// zabrin-editor-screenshot: opens the real DLL's editor in a window, as a host does, and
// writes what the editor painted to a 24-bit BMP file (the README's picture; see
// scripts/screenshot.sh).
#include "EditorWindow.h"
#include "PluginFixture.h"

#include <cstdio>

// Loads zabrin.dll from beside the program, makes one instance and asks for the editor's
// rectangle, then resumes it and sizes a host window to that rectangle. After opening the editor,
// it pumps messages and idles the editor three times before capturing, so the window is drawn by
// then. The editor is closed before the file is written. A capture of width zero counts as a
// failure. It exits with 2 on a wrong argument count, 1 on any failure, and 0 after printing the
// file's size.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zabrin-editor-screenshot <file.bmp>\n");
        return 2;
    }
    host::PluginLibrary library;
    std::string error;
    if (!library.load(wine_test::besideTestProgram("zabrin.dll"), error)) {
        std::fprintf(stderr, "zabrin-editor-screenshot: %s\n", error.c_str());
        return 1;
    }
    host::HostRecorder recorder;
    std::unique_ptr<host::PluginInstance> plugin =
        host::PluginInstance::create(library.entry(), recorder);
    vst::ERect* rect = nullptr;
    if (!plugin || plugin->dispatch(vst::effEditGetRect, 0, 0, &rect) != 1 || !rect) {
        std::fprintf(stderr, "zabrin-editor-screenshot: no editor\n");
        return 1;
    }
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    wine_test::EditorWindow window(rect->right - rect->left, rect->bottom - rect->top);
    plugin->dispatch(vst::effEditOpen, 0, 0, window.handle());
    for (int i = 0; i < 3; ++i) {
        wine_test::EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
    }
    const wine_test::EditorWindow::Capture shot = window.capture();
    plugin->dispatch(vst::effEditClose);
    if (shot.width == 0 || !wine_test::writeBmp(shot, argv[1])) {
        std::fprintf(stderr, "zabrin-editor-screenshot: cannot capture to %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d x %d\n", argv[1], shot.width, shot.height);
    return 0;
}
