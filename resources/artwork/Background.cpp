// The editor's background, 554 x 250: a raised, brushed-metal keyboard plate in the upper
// middle carrying the computer keys' caps, a raised bar across the bottom holding the
// piano's well and the assignment buttons, and, on the black to the right, the knobs'
// faces, the value displays' windows, the menus' plates and the switches' bezels. The
// controls show the background under them and draw their texts over it, so every place a
// text goes is painted in a tone that the text's colour stands out from.
#include "Artwork.h"

#include "engine/PanelGroup.h"
#include "groups/QwertyGroup.h"

#include <cmath>

namespace artwork {

namespace {

using engine::PanelGroup;
using groups::ParamDescriptor;
using groups::QwertyGroup;

constexpr int kWidth = 554;
constexpr int kHeight = 250;

constexpr Rect kBar{0, 172, kWidth, kHeight};
// The piano's keys cover x 26-529 from y 190 to 245; the well leaves a dark pixel or two
// around them, where the editor draws the piano's end lines.
constexpr Rect kPianoWell{kPianoX - 2, kPianoY - 1, kPianoX + 506, kPianoY + 58};
constexpr Rect kKeyboardPlate{108, 17, 451, 177};

void paintBar(Image& image) {
    image.fillVertical(kBar, grey(192), grey(160));
    image.brush(kBar, 3.0, 11);
    image.bevel(kBar, grey(232), grey(78));
    image.bevel({kBar.left + 1, kBar.top + 1, kBar.right - 1, kBar.bottom - 1}, grey(214),
                grey(118), 0.5);
}

void paintPianoWell(Image& image) {
    image.fill(kPianoWell, grey(22));
    // A sunken edge: shaded above and to the left, lit below and to the right.
    Rect edge{kPianoWell.left - 1, kPianoWell.top - 1, kPianoWell.right + 1, kPianoWell.bottom + 1};
    image.bevel(edge, grey(96), grey(222));
    // The key slip's shadow on the keys' far end.
    for (int x = kPianoWell.left; x < kPianoWell.right; ++x)
        image.set(x, kPianoWell.top, grey(10));
}

void paintKeyboardPlate(Image& image) {
    image.dropShadow(kKeyboardPlate, 2, 3, 5.0, 0.6);
    image.fillVertical(kKeyboardPlate, Colour{170, 171, 174}, Colour{146, 147, 150});
    image.brush(kKeyboardPlate, 4.0, 23);
    image.bevel(kKeyboardPlate, grey(228), grey(70));
    Rect inner{kKeyboardPlate.left + 1, kKeyboardPlate.top + 1, kKeyboardPlate.right - 1,
               kKeyboardPlate.bottom - 1};
    image.bevel(inner, grey(200), grey(104), 0.6);
}

void paintScrew(Image& image, double cx, double cy) {
    // A countersunk slotted screw head.
    paintDisc(image, cx, cy, 3.7, [](double, double) { return grey(92); });
    paintDisc(image, cx, cy, 3.0, [](double dx, double dy) {
        // The slot runs from lower left to upper right.
        double fromSlot = std::fabs(dx - dy) / std::sqrt(2.0);
        if (fromSlot < 0.2)
            return grey(58);
        return grey(168 + 52 * facingLight(dx, dy));
    });
}

// A computer key's cap: the key's rectangle with its border lines, as the key draws it at
// rest. The upper two thirds, where the legends go in dark grey, are a light cap; the lowest
// third, where the assigned note shows in light grey, is a dark label window.
void paintKeyCap(Image& image, const ParamDescriptor& d) {
    const int x = d.x, y = d.y, w = d.width, h = d.height;
    const int labelTop = y + 19;
    image.fillVertical({x + 1, y + 1, x + w, labelTop}, grey(206), grey(184));
    image.brush({x + 1, y + 1, x + w, labelTop}, 1.5, 37 + d.code);
    image.fillVertical({x + 1, labelTop + 1, x + w, y + h}, grey(74), grey(60));
    for (int px = x + 1; px < x + w; ++px)
        image.set(px, labelTop, grey(46));
    // Rounded shoulders: lit inside the left edge, shaded inside the right.
    for (int py = y + 1; py < labelTop; ++py) {
        image.blend(x + 1, py, kWhite, 0.25);
        image.blend(x + w - 1, py, kBlack, 0.12);
    }
    // The border the key draws over itself when raised.
    image.bevel(withBorder(x, y, w, h), grey(99), grey(55));
}

void paintKeyboard(Image& image) {
    QwertyGroup keys;
    keys.layout(kKeyboardX, kKeyboardY);
    // The keys tile their area completely; a dark line around it seats them in the plate.
    Rect area{kKeyboardX, kKeyboardY, kKeyboardX + 317, kKeyboardY + 145};
    image.bevel({area.left - 1, area.top - 1, area.right + 1, area.bottom + 1}, grey(60),
                grey(120));
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k)
        paintKeyCap(image, keys.descriptor(k));
    paintScrew(image, kKeyboardPlate.left + 6.0, 31.0);
    paintScrew(image, kKeyboardPlate.right - 6.0, 31.0);
    paintScrew(image, kKeyboardPlate.left + 6.0, 165.0);
    paintScrew(image, kKeyboardPlate.right - 6.0, 165.0);
}

// A knob face under the knob's 23 x 22 rectangle: a lit metal rim, a dark groove and a
// slightly dished white face on which the dark handle dot travels.
void paintKnobFace(Image& image, const ParamDescriptor& d) {
    const double cx = d.x + 11.5;
    const double cy = d.y + 11.0;
    paintDisc(image, cx, cy, 11.0, [](double, double) { return grey(34); });
    paintDisc(image, cx, cy, 10.5,
              [](double dx, double dy) { return grey(150 + 72 * facingLight(dx, dy)); });
    paintDisc(image, cx, cy, 9.2,
              [](double dx, double dy) { return grey(84 - 24 * facingLight(dx, dy)); });
    paintDisc(image, cx, cy, 8.5,
              [](double dx, double dy) { return grey(246 - 8 * facingLight(dx, dy)); });
}

// The window of a value display: a dark recess; the display's grey text goes over it.
void paintDisplayWindow(Image& image, const ParamDescriptor& d) {
    Rect r{d.x, d.y, d.x + d.width, d.y + d.height};
    image.fillVertical(r, grey(16), grey(28));
    image.bevel(r, grey(4), grey(56));
}

// An axis menu's plate; the menu draws its black outline on the plate's edge and its light
// text over it.
void paintMenuPlate(Image& image, const ParamDescriptor& d) {
    Rect r{d.x, d.y, d.x + d.width, d.y + d.height};
    image.fillVertical(r, grey(80), grey(56));
    image.bevel({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, grey(104), grey(42));
}

// A sunken bezel around a switch's lamp (the switch draws the lamp, 12 x 7).
void paintSwitchBezel(Image& image, const ParamDescriptor& d) {
    Rect r{d.x - 1, d.y - 1, d.x + 13, d.y + 8};
    image.fill(r, grey(30));
    image.bevel(r, grey(20), grey(118));
}

// An assignment button's face on the bar; the button draws its label and border over it.
void paintAssignPlate(Image& image, const ParamDescriptor& d) {
    Rect r = withBorder(d.x, d.y, d.width, d.height);
    image.dropShadow(r, 1, 1, 2.5, 0.45);
    image.fillVertical(r, grey(226), grey(198));
    image.bevel(r, grey(99), grey(22));
}

void paintPanel(Image& image) {
    PanelGroup panel;
    panel.layout(0, 0);
    for (int i = 0; i < PanelGroup::kItemCount; ++i) {
        const ParamDescriptor& d = panel.descriptor(i);
        switch (d.kind) {
        case groups::kKindKnob:
            paintKnobFace(image, d);
            break;
        case groups::kKindDisplay:
            paintDisplayWindow(image, d);
            break;
        case groups::kKindMenu:
            paintMenuPlate(image, d);
            break;
        case groups::kKindOnOff:
            paintSwitchBezel(image, d);
            break;
        case groups::kKindAssignButton:
            paintAssignPlate(image, d);
            break;
        default:
            break;
        }
    }
}

} // namespace

Image drawBackground() {
    Image image(kWidth, kHeight, kBlack);
    paintBar(image);
    paintPianoWell(image);
    paintKeyboardPlate(image);
    paintKeyboard(image);
    paintPanel(image);
    return image;
}

} // namespace artwork
