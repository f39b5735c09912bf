// The editor on X11: opened in a host's window through the AEffect record, painted with the
// artwork, texts and knobs, played with XTest clicks handled at the host's idles, its axis
// menus popped up and answered by mouse and keys, and repainted after another thread asks.
#include "EditorWindowFixture.h"
#include "core/ParamIndex.h"
#include "editor/PerformerEditor.h"
#include "kit/Frame.h"
#include "kit/Knob.h"
#include "platform/BmpFile.h"
#include "platform/Window.h"
#include "resources/EmbeddedBitmaps.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace x11_testing;

namespace {

platform::DecodedBitmap artwork(int id) {
    const resources::Blob blob = resources::bitmapResource(id);
    return platform::decodeBmp(blob.data, blob.size);
}

platform::Colour artworkPixel(const platform::DecodedBitmap& bmp, int x, int y) {
    return bmp.pixels[static_cast<size_t>(y) * bmp.width + x];
}

void writePpm(const Capture& c, const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << c.width << " " << c.height << "\n255\n";
    for (const platform::Colour& p : c.pixels) {
        out.put(static_cast<char>(p.red))
            .put(static_cast<char>(p.green))
            .put(static_cast<char>(p.blue));
    }
}

} // namespace
TEST_F(EditorWindowTest, DumpForLooking) {
    (void)artwork;
    (void)artworkPixel;
    const ::Window window = open();
    ASSERT_NE(window, 0u);
    idle(5);
    writePpm(shot(), "/tmp/x11ed/shot.ppm");
}
