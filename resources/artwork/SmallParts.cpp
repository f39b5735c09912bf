// The knob's mask and handle, and the on/off switch.
#include "Artwork.h"

#include <algorithm>

namespace artwork {

Image drawKnobFace() {
    // All white: the editor ANDs it with the background to cut out each knob's face.
    return Image(23, 22, kWhite);
}

Image drawKnobHandle() {
    // A dark dot lit from the upper left, every pixel between grey 41 and grey 71; the four
    // corners are white, the knob face's own colour, so the dot reads as round.
    Image image(5, 5, kWhite);
    // facingLight reaches its extremes inside the dot at offsets (-1, -2) and (1, 2).
    const double reach = facingLight(-1.0 / 2.2, -2.0 / 2.2);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            bool corner = (x == 0 || x == 4) && (y == 0 || y == 4);
            if (corner)
                continue;
            double lit = facingLight((x - 2) / 2.2, (y - 2) / 2.2) / reach;
            image.set(x, y, grey(56.0 + 15.0 * lit));
        }
    }
    return image;
}

Image drawSwitch() {
    // Two lamps stacked, off above on, each 12 x 7: a flat lamp in a one-pixel grey bezel
    // that is lit along its top and left and shaded along its bottom and right.
    constexpr Colour kOff{128.0, 0.0, 0.0};
    constexpr Colour kOn{255.0, 0.0, 0.0};
    Image image(12, 14, kBlack);
    const Colour lamps[2] = {kOff, kOn};
    for (int state = 0; state < 2; ++state) {
        Rect r{0, 7 * state, 12, 7 * state + 7};
        image.fill(r, lamps[state]);
        for (int x = r.left; x < r.right; ++x) {
            image.set(x, r.top, grey(184));
            image.set(x, r.bottom - 1, grey(104));
        }
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            image.set(r.left, y, grey(168));
            image.set(r.right - 1, y, grey(120));
        }
        // The corners where a lit edge meets a shaded one.
        image.set(r.right - 1, r.top, grey(144));
        image.set(r.left, r.bottom - 1, grey(144));
    }
    return image;
}

} // namespace artwork
