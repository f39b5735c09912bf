// The control of each parameter, made from its descriptor when the editor opens: the kind
// chooses the control, the descriptor's place and size give its rectangle (knobs and
// switches take their size from their bitmaps), and the editor's bitmaps its images.
#include "editor/GuidePanel.h"
#include "editor/KeyButton.h"
#include "editor/PerformerEditor.h"
#include "editor/ValueText.h"
#include "groups/ParamTable.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "kit/Knob.h"
#include "kit/OnOffButton.h"
#include "kit/OptionMenu.h"

#include <array>
#include <memory>
#include <utility>

namespace editor {

namespace {

constexpr int kPianoLeft = 26; // where the piano's octaves start repeating
constexpr kit::Colour kMenuTextColour{199, 199, 199};
constexpr kit::Colour kDisplayTextColour{133, 133, 133};
constexpr int kPanelFont = 6; // Arial, 9 pixels

// The value text of panel item `Item`, as its row's reading gives it.
template <size_t Item>
void formatPanelItem(float value, char* text) {
    formatReading(*groups::kPanelParams[Item].reading, value, text);
}

template <size_t... Items>
constexpr std::array<kit::TextConverter, sizeof...(Items)>
panelConverters(std::index_sequence<Items...>) {
    return {&formatPanelItem<Items>...};
}

// Each panel item's value text, for the items that have a reading.
constexpr auto kPanelConverters =
    panelConverters(std::make_index_sequence<groups::kPanelParamCount>{});

// Parameter `index`'s row of the panel table; null for every other parameter.
const groups::PanelParam* panelRow(int32_t index) {
    const groups::ParamPlace place = groups::paramPlace(index);
    return place.group == groups::GroupId::kPanel ? &groups::kPanelParams[place.item] : nullptr;
}

// The image offset of a piano key inside its row's one-octave bitmap.
kit::Point pianoOffset(int x, const kit::Bitmap* keys) {
    const int width = keys ? keys->width() : 0;
    return {width > 0 ? (x - kPianoLeft) % width : 0, 0};
}

// One reference to a bitmap, released when it goes out of scope unless taken back.
struct BitmapReference {
    explicit BitmapReference(kit::Bitmap* held) : bitmap(held) {}
    BitmapReference(const BitmapReference&) = delete;
    BitmapReference& operator=(const BitmapReference&) = delete;
    ~BitmapReference() {
        if (bitmap) {
            bitmap->release();
        }
    }
    kit::Bitmap* bitmap;
};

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
    std::unique_ptr<kit::Control> made;
    switch (d.kind) {
    case groups::kKindPianoUpper:
        made = std::make_unique<kit::KickButton>(area, this, index, d.height, keyTopBitmap,
                                                 pianoOffset(x, keyTopBitmap));
        break;
    case groups::kKindPianoLower:
        made = std::make_unique<kit::KickButton>(area, this, index, d.height, keyBottomBitmap,
                                                 pianoOffset(x, keyBottomBitmap));
        break;
    case groups::kKindKnob: {
        // The knob takes its own reference; this one goes whether or not the knob is made.
        const BitmapReference cutOut{cutKnobBackground(kKnobFaceResource, x, y)};
        const kit::Rect knobArea{x, y, x + widthOf(knobFaceBitmap), y + heightOf(knobFaceBitmap)};
        auto knob = std::make_unique<kit::Knob>(knobArea, this, index, cutOut.bitmap,
                                                knobHandleBitmap, kit::Point{0, 0});
        // One notch is one step of the number the value reads as: a velocity, semitone,
        // percent or controller.
        if (const groups::PanelParam* row = panelRow(index); row && row->reading) {
            knob->setWheelSteps({row->reading->perUnit, row->reading->centre});
        }
        made = std::move(knob);
        break;
    }
    case groups::kKindDisplay: {
        auto display = std::make_unique<kit::ParamDisplay>(area, background, kit::kNoFrame);
        if (const groups::PanelParam* row = panelRow(index); row && row->reading) {
            display->setTextConverter(kPanelConverters[row - groups::kPanelParams]);
        }
        display->setBackgroundOffset({x, y});
        display->setAlignment(kit::kAlignLeft);
        display->setFont(kPanelFont);
        display->setFontColour(kDisplayTextColour);
        made = std::move(display);
        break;
    }
    case groups::kKindKeyButton:
    case groups::kKindAssignButton:
        made = std::make_unique<KeyButton>(area, this, index, background, kit::Point{x, y});
        break;
    case groups::kKindGuidePanel: {
        auto panel = std::make_unique<GuidePanel>(area, this, index);
        panel->setMouseArea(area);
        made = std::move(panel);
        break;
    }
    case groups::kKindOnOff: {
        const kit::Rect switchArea{x, y, x + widthOf(switchBitmap), y + heightOf(switchBitmap) / 2};
        made = std::make_unique<kit::OnOffButton>(switchArea, this, index, switchBitmap);
        break;
    }
    case groups::kKindMenu: {
        auto menu = std::make_unique<kit::OptionMenu>(area, this, index, background, nullptr,
                                                      kit::kFrame3DIn);
        menu->setFont(kPanelFont);
        menu->setFontColour(kMenuTextColour);
        menu->setBackgroundOffset({x, y});
        if (const groups::PanelParam* row = panelRow(index)) {
            for (int entry = 0; entry < row->labelCount; ++entry) {
                menu->addEntry(row->labels[entry].text, entry);
            }
        }
        made = std::move(menu);
        break;
    }
    default:
        return;
    }
    kit::Control* const control = made.get();
    frame->addControl(made.release()); // the frame deletes it if it cannot keep it
    controls[index] = control;
}

kit::Bitmap* PerformerEditor::cutKnobBackground(int resourceId, int x, int y) {
    BitmapReference copy{new kit::Bitmap(resourceId)};
    platform::Image* pixels = copy.bitmap->pixels();
    const platform::Image* under = background ? background->pixels() : nullptr;
    if (pixels && under) {
        platform::Canvas canvas(*pixels);
        canvas.blit(*under, x, y, {0, 0, pixels->width(), pixels->height()},
                    platform::RasterOp::kAnd);
    }
    return std::exchange(copy.bitmap, nullptr);
}

} // namespace editor
