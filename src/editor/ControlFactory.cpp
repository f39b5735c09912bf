// The control of each parameter, made from its descriptor when the editor opens: the kind
// chooses the control, the descriptor's place and size give its rectangle (knobs and
// switches take their size from their bitmaps), and the editor's bitmaps its images.
#include "editor/GuidePanel.h"
#include "editor/KeyButton.h"
#include "editor/PerformerEditor.h"
#include "editor/ValueText.h"
#include "engine/PanelGroup.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "kit/Knob.h"
#include "kit/OnOffButton.h"
#include "kit/OptionMenu.h"

#include <cstring>
#include <new>

namespace editor {

namespace {

constexpr int kPianoLeft = 26; // where the piano's octaves start repeating
constexpr kit::Colour kMenuTextColour{199, 199, 199};
constexpr kit::Colour kDisplayTextColour{133, 133, 133};
constexpr int kPanelFont = 6; // Arial, 9 pixels

struct NamedConverter {
    const char* name;
    kit::TextConverter converter;
};
constexpr NamedConverter kConverters[] = {
    {"veloPD", formatVelocity},
    {"tranPD", formatTranspose},
    {"sensPD", formatSensitivity},
    {"midiPD", formatUserCc},
};

// The image offset of a piano key inside its row's one-octave bitmap.
kit::Point pianoOffset(int x, const kit::Bitmap* keys) {
    const int width = keys ? keys->width() : 0;
    return {width > 0 ? (x - kPianoLeft) % width : 0, 0};
}

int widthOf(const kit::Bitmap* b) {
    return b ? b->width() : 0;
}
int heightOf(const kit::Bitmap* b) {
    return b ? b->height() : 0;
}

} // namespace

void PerformerEditor::createParamView(int32_t index, const groups::ParamDescriptor& descriptor) {
    if (!frame) {
        return;
    }
    const groups::ParamDescriptor& d = descriptor;
    const int x = d.x;
    const int y = d.y;
    const kit::Rect area{x, y, x + d.width, y + d.height};
    kit::Control* made = nullptr;
    try {
        switch (d.kind) {
        case groups::kKindPianoUpper:
            made = new kit::KickButton(area, this, index, d.height, keyTopBitmap,
                                       pianoOffset(x, keyTopBitmap));
            break;
        case groups::kKindPianoLower:
            made = new kit::KickButton(area, this, index, d.height, keyBottomBitmap,
                                       pianoOffset(x, keyBottomBitmap));
            break;
        case groups::kKindKnob: {
            kit::Bitmap* cutOut = cutKnobBackground(kKnobFaceResource, x, y);
            const kit::Rect knobArea{x, y, x + widthOf(knobFaceBitmap),
                                     y + heightOf(knobFaceBitmap)};
            made = new kit::Knob(knobArea, this, index, cutOut, knobHandleBitmap, {0, 0});
            cutOut->release(); // the knob holds the only reference now
            break;
        }
        case groups::kKindDisplay: {
            auto* display = new kit::ParamDisplay(area, background, kit::kNoFrame);
            for (const NamedConverter& c : kConverters) {
                if (std::strcmp(d.name, c.name) == 0) {
                    display->setTextConverter(c.converter);
                }
            }
            display->setBackgroundOffset({x, y});
            display->setAlignment(kit::kAlignLeft);
            display->setFont(kPanelFont);
            display->setFontColour(kDisplayTextColour);
            made = display;
            break;
        }
        case groups::kKindKeyButton:
        case groups::kKindAssignButton:
            made = new KeyButton(area, this, index, background, {x, y});
            break;
        case groups::kKindGuidePanel: {
            auto* panel = new GuidePanel(area, this, index);
            panel->setMouseArea(area);
            made = panel;
            break;
        }
        case groups::kKindOnOff: {
            const kit::Rect switchArea{x, y, x + widthOf(switchBitmap),
                                       y + heightOf(switchBitmap) / 2};
            made = new kit::OnOffButton(switchArea, this, index, switchBitmap);
            break;
        }
        case groups::kKindMenu: {
            auto* menu =
                new kit::OptionMenu(area, this, index, background, nullptr, kit::kFrame3DIn);
            menu->setFont(kPanelFont);
            menu->setFontColour(kMenuTextColour);
            menu->setBackgroundOffset({x, y});
            for (int entry = 0; entry < engine::PanelGroup::kMenuEntryCount; ++entry) {
                menu->addEntry(engine::PanelGroup::kMenu[entry].text, entry);
            }
            made = menu;
            break;
        }
        default:
            return;
        }
    } catch (const std::bad_alloc&) {
        delete made;
        return;
    }
    controls[index] = made;
    frame->addControl(made);
}

kit::Bitmap* PerformerEditor::cutKnobBackground(int resourceId, int x, int y) {
    auto* copy = new kit::Bitmap(resourceId);
    platform::Image* pixels = copy->pixels();
    const platform::Image* under = background ? background->pixels() : nullptr;
    if (pixels && under) {
        platform::Canvas canvas(*pixels);
        canvas.blit(*under, x, y, {0, 0, pixels->width(), pixels->height()},
                    platform::RasterOp::kAnd);
    }
    return copy;
}

} // namespace editor
