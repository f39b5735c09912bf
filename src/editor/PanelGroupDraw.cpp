// The faces of the panel's assignment buttons "sustain", "oct-" and "oct+": the name and a
// border that looks raised while the button is up and pressed while it is held.
#include "editor/GroupDraw.h"
#include "groups/Truncate.h"

namespace editor {

namespace {
constexpr kit::Colour kLight{99, 99, 99};
constexpr kit::Colour kDark{22, 22, 22};
constexpr int kButtonFont = 6; // Arial, 9 pixels
} // namespace

void drawPanelButton(const engine::PanelGroup& panel, int index, kit::DrawContext& context) {
    if (index < engine::PanelGroup::kSustainButton || index > engine::PanelGroup::kOctaveUpButton) {
        return;
    }
    const groups::ParamDescriptor& d = panel.descriptor(index);
    const int x = d.x;
    const int y = d.y;
    const int w = d.width;
    const int h = d.height;
    context.setFontColour(kLight);
    context.setFont(kButtonFont);
    context.drawString(d.name, {x, y + 2, x + w, y + h});

    const bool on = groups::truncateToInt(panel.value(index)) != 0;
    context.setLineColour(on ? kDark : kLight);
    context.moveTo({x, y + h});
    context.lineTo({x, y});
    context.lineTo({x + w, y});
    context.setLineColour(on ? kLight : kDark);
    context.lineTo({x + w, y + h});
    context.lineTo({x, y + h});
}

} // namespace editor
