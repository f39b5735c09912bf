#include "core/PerformerEffectWithEditor.h"

#include <new>

namespace core {

PerformerEffectWithEditor::PerformerEffectWithEditor(vst::HostCallback host)
    : PerformerEffect(host) {
    setUniqueID(kPluginUniqueId);
}

PerformerEffectWithEditor::~PerformerEffectWithEditor() = default;

void PerformerEffectWithEditor::setParameter(int32_t index, float value) {
    PerformerEffect::setParameter(index, value);
}

} // namespace core
