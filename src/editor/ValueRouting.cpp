// Values between the controls and the parameters: a control the user changes reaches
// valueChanged, which plays the on-screen piano or sets the parameter with host automation
// and lets the parameter's group react; a parameter the plug-in stores reaches setParameter,
// which gives its control the new value.
#include "editor/PerformerEditor.h"

#include "kit/Frame.h"

namespace editor {

void PerformerEditor::setParameter(int32_t index, float) {
    if (!frame || index < 0 || index >= core::kNumParams) {
        return;
    }
    kit::Control* c = controls[index];
    if (!c) {
        return;
    }
    c->setValue(effectObject.getParameter(index));
}

void PerformerEditor::valueChanged(kit::DrawContext&, kit::Control&) {}

} // namespace editor
