#include "core/PerformerEffectWithEditor.h"

#include "editor/PerformerEditor.h"

#include <new>

namespace core {

PerformerEffectWithEditor::PerformerEffectWithEditor(vst::HostCallback host)
    : PerformerEffect(host) {
    setUniqueID(kPluginUniqueId);
    try {
        // Registers itself as this effect's editor; the effect base deletes it.
        view = new editor::PerformerEditor(*this);
    } catch (const std::bad_alloc&) {
        editorFailed = true;
    }
}

PerformerEffectWithEditor::~PerformerEffectWithEditor() {
    // The editor outlives this object's groups (the effect base deletes it last), so a window
    // still open is closed while the controls can still reach the plug-in.
    if (view) {
        view->close();
    }
}

void PerformerEffectWithEditor::setParameter(int32_t index, float value) {
    PerformerEffect::setParameter(index, value);
    if (view) {
        view->setParameter(index, value);
    }
}

} // namespace core
