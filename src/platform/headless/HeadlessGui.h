// Test controls of the headless drawing and windows: the bitmap resources that images load
// (the embedded artwork by default, replaceable per resource number), a record of every
// text drawn, the editor windows with their pixels, mouse clicks into them, the answers of
// popup menus and a clock that only moves when something waits. One set per process;
// `resetGui()` restores the defaults.
//
// Threads: the test's thread, which stands for the host's user-interface thread.
#pragma once

#include "platform/ChildWindow.h"
#include "platform/Graphics.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace headless {

// Forgets resource replacements, text draws, popup answers and records; sets the clock to 0.
// Windows stay as they are.
void resetGui();

// Bitmap resources. A replacement takes the place of the embedded bitmap of that number;
// a hidden resource fails to load.
void setBitmapResource(int id, int width, int height, std::vector<platform::Colour> pixels);
void setBitmapResource(int id, int width, int height, platform::Colour fill);
void hideBitmapResource(int id);
// Decodes a 24- or 32-bit BMP file held in memory; an empty image when it is not one.
struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<platform::Colour> pixels; // row by row from the top
};
DecodedBitmap decodeBmp(const unsigned char* data, size_t size);

struct TextDraw {
    std::string text;
    platform::Rect area;
    std::string face;
    int height;
    bool bold;
    bool italic;
    bool underline;
    platform::Colour colour;
    platform::TextAlign align;
    bool opaque;
    const void* target; // the image drawn into
};
std::vector<TextDraw> takeTextDraws();

struct WindowInfo {
    platform::WindowHandle handle;
    platform::WindowHandle parent;
    platform::Rect area;
};
std::vector<WindowInfo> windows();
// The window's pixels as last painted or drawn; null for a handle that is not a window.
const platform::Image* windowPixels(platform::WindowHandle window);
// Paints the window's pending area, if any, as a paint message would.
void paintWindow(platform::WindowHandle window);
// Paints the whole window now.
void paintAll(platform::WindowHandle window);
// A mouse button going down at `where` (client coordinates); set the button states first.
void click(platform::WindowHandle window, platform::Point where);
// Windows whose creation is refused (to test a failing system); off by default.
void refuseWindows(bool refuse);
// Runs on every window creation, on the creating thread, before the window is handed back:
// a test steps in while an editor is half open. An empty function removes it.
void onWindowCreated(std::function<void()> hook);

// Popup menus answer the queued entries in order, then -1 (dismissed).
void queuePopupAnswer(int entry);
struct PopupRecord {
    platform::Point where;
    std::vector<std::string> entries;
    int checked;
};
std::vector<PopupRecord> takePopups();

// The clock that platform::milliseconds reads; sleeping advances it.
void setClock(int64_t ms);
int paintDispatches(); // calls of platform::dispatchPaintMessage since resetGui

} // namespace headless
