// The control of each parameter, made from its descriptor when the editor opens.
#include "editor/PerformerEditor.h"

#include "kit/Bitmap.h"

namespace editor {

void PerformerEditor::createParamView(int32_t, const groups::ParamDescriptor&) {}

kit::Bitmap* PerformerEditor::cutKnobBackground(int resourceId, int, int) {
    return new kit::Bitmap(resourceId);
}

} // namespace editor
