/*
 * Answers the host's editor calls from the owned kit editor. The size is reported as a rectangle
 * at the origin, and open and close wrap the base class's steps around the kit editor's.
 */
#include "vst2/KitEditorAdapter.h"

namespace vst {

KitEditorAdapter::KitEditorAdapter(AudioEffectX* effect, std::unique_ptr<kit::AEffGUIEditor> editor)
    : AEffEditor(effect), view(std::move(editor)) {}

// The rectangle is a member, so the pointer handed back stays valid after the call returns; the
// kit editor's width and height are narrowed to 16-bit fields.
bool KitEditorAdapter::getRect(ERect** r) {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<int16_t>(view->height());
    rect.right = static_cast<int16_t>(view->width());
    *r = &rect;
    return true;
}

bool KitEditorAdapter::open(void* parentWindow) {
    AEffEditor::open(parentWindow);
    return view->open(parentWindow);
}

void KitEditorAdapter::close() {
    view->close();
    AEffEditor::close();
}

} // namespace vst
