/*
 * Paints a key button as the kick button's background piece plus a face chosen by the parameter's
 * group, a computer key or a panel button. A right-click toggles the value and reports it twice
 * before the kick button's own handling, so the listener sees a press and a release.
 */
#include "editor/KeyButton.h"

#include "editor/GroupDraw.h"
#include "editor/PerformerEditor.h"

namespace editor {

KeyButton::KeyButton(const kit::Rect& area, kit::ControlListener* listener, int32_t tag,
                     kit::Bitmap* background, kit::Point offset)
    : kit::KickButton(area, listener, tag, 0, background, offset) {}

void KeyButton::paint(kit::DrawContext& context) {
    kit::KickButton::paint(context);
    auto* editor = dynamic_cast<PerformerEditor*>(getEditor());
    if (!editor) {
        return;
    }
    const core::GroupItem item = editor->plugin().findGroup(getTag());
    // A group of another type gets only the kick button's background.
    if (const auto* qwerty = dynamic_cast<const groups::QwertyGroup*>(item.group)) {
        drawQwertyKey(*qwerty, item.local, context);
    } else if (const auto* panel = dynamic_cast<const engine::PanelGroup*>(item.group)) {
        drawPanelButton(*panel, item.local, context);
    }
}

void KeyButton::flipAndReport(kit::DrawContext& context) {
    // Two calls return the value to where it began: 0 becomes 1 and then 0.
    setValue(getValue() == 0.0f ? 1.0f : 0.0f);
    report(context);
}

void KeyButton::mouse(kit::DrawContext& context, kit::Point where) {
    if (context.mouseButtons() & kit::kRightButton) {
        flipAndReport(context);
        flipAndReport(context);
    }
    kit::KickButton::mouse(context, where);
}

} // namespace editor
