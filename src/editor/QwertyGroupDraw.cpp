// The face of a computer key on the on-screen keyboard: its legends, the note text of its
// assignment, and a bevel that looks raised, or sunken while the key waits for a note.
#include "editor/GroupDraw.h"

namespace editor {

namespace {
constexpr kit::Colour kLegendColour{55, 55, 55};
constexpr kit::Colour kNoteColour{199, 199, 199};
constexpr kit::Colour kLight{99, 99, 99};
constexpr kit::Colour kDark{55, 55, 55};
constexpr int kKeyFont = 6; // Arial, 9 pixels
} // namespace

void drawQwertyKey(const groups::QwertyGroup& qwerty, int index, kit::DrawContext& context) {
    if (index < 0 || index >= groups::QwertyGroup::kKeyCount) {
        return;
    }
    const groups::ParamDescriptor& d = qwerty.descriptor(index);
    const int x = d.x;
    const int y = d.y;
    const int w = d.width;
    const int h = d.height;
    auto line = [&](int top, int bottom) { return kit::Rect{x, y + top, x + w + 1, y + bottom}; };

    context.setFont(kKeyFont);
    context.setFontColour(kLegendColour);
    if (d.name[0] != '\0') {
        context.drawString(d.name, line(1, 10));
        context.drawString(d.text, line(10, 19));
    } else {
        context.drawString(d.text, line(1, 10));
    }
    context.setFontColour(kNoteColour);
    char note[groups::kDescriptorTextSize];
    qwerty.descriptor(groups::QwertyGroup::assignmentItem(index))
        .copyName(note, groups::kDescriptorTextSize);
    context.drawString(note, line(19, 28));

    const bool selected = qwerty.selectedKey.load(std::memory_order_relaxed) == index;
    context.setLineColour(selected ? kDark : kLight);
    context.moveTo({x, y + h});
    context.lineTo({x, y});
    context.lineTo({x + w, y});
    context.setLineColour(selected ? kLight : kDark);
    context.lineTo({x + w, y + h});
    context.lineTo({x, y + h});
}

} // namespace editor
