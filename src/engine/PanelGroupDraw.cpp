// The faces of the panel's assignment buttons "sustain", "oct-" and "oct+": the name and a
// border that looks raised while the button is up and pressed while it is held.
#include "engine/PanelGroup.h"

#include "groups/Truncate.h"
#include "kit/DrawContext.h"

namespace engine {

namespace {
constexpr kit::Colour kLight{99, 99, 99};
constexpr kit::Colour kDark{22, 22, 22};
constexpr int kButtonFont = 6; // Arial, 9 pixels
} // namespace

void PanelGroup::drawItem(int index, kit::DrawContext& context) {
    if (index < kSustainButton || index > kOctaveUpButton) {
        return;
    }
    const groups::ParamDescriptor& d = descriptor(index);
    const int x = d.x;
    const int y = d.y;
    const int w = d.width;
    const int h = d.height;
    context.setFontColour(kLight);
    context.setFont(kButtonFont);
    context.drawString(d.name, {x, y + 2, x + w, y + h});

    const bool on = groups::truncateToInt(value(index)) != 0;
    context.setLineColour(on ? kDark : kLight);
    context.moveTo({x, y + h});
    context.lineTo({x, y});
    context.lineTo({x + w, y});
    context.setLineColour(on ? kLight : kDark);
    context.lineTo({x + w, y + h});
    context.lineTo({x, y + h});
}

} // namespace engine
