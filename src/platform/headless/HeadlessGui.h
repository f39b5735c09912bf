// Test controls of the headless drawing and windows: the bitmap resources that images load
// (the embedded artwork by default, replaceable per resource number), a record of every
// text drawn, the editor windows with their pixels, mouse clicks and wheel turns into them,
// the answers of popup menus and a clock that only moves when something waits. One set per process;
// `resetGui()` restores the defaults.
//
// Threads: the test's thread, which stands for the host's user-interface thread.
#pragma once

#include "platform/BmpFile.h"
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
// A decoded BMP file (see platform/BmpFile.h), as a replacement resource is held.
using DecodedBitmap = platform::DecodedBitmap;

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
// The press of the physical button `physicalKey` (a virtual-key code of a mouse button) at
// `where` (client coordinates), delivered as Windows delivers it: the message names the
// logical button, so with swapped buttons the physical right button's press arrives as the
// primary button's. The key states are left as the test set them: a press whose button is
// already up again is a quick tap.
void click(platform::WindowHandle window, platform::Point where, int physicalKey);
// The same for the first of the physical left, right and middle buttons that is down, or
// the left one when none is. As with a real window's messages, nothing the frame throws
// while painting, clicking or turning the wheel leaves these calls.
void click(platform::WindowHandle window, platform::Point where);
// The wheel turned by `delta` (120 a notch) over `where`; answers whether the editor used it
// (a wheel it does not use goes to the host's window).
bool wheel(platform::WindowHandle window, platform::Point where, int delta);
// Windows whose creation is refused (to test a failing system); off by default.
void refuseWindows(bool refuse);
// Runs on every window creation, on the creating thread, before the window is handed back:
// a test steps in while an editor is half open. An empty function removes it.
void onWindowCreated(std::function<void()> hook);

// Popup menus answer the queued entries in order, then -1 (dismissed).
void queuePopupAnswer(int entry);
// Runs `action` while the next popup menu is open, before it answers (a host that does
// something from its own timer meanwhile).
void whilePopupOpen(std::function<void()> action);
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
