// The object the module entry creates: the plug-in with its editor. It adds nothing to the
// plug-in but the editor, and passes every stored parameter change on to it, so that an open
// editor shows host automation.
//
// Threads: as PerformerEffect; setParameter may run on any host thread.
#pragma once

#include "core/PerformerEffect.h"

namespace editor {
class PerformerEditor;
}

namespace core {

class PerformerEffectWithEditor : public PerformerEffect {
public:
    explicit PerformerEffectWithEditor(vst::HostCallback host);
    ~PerformerEffectWithEditor() override;

    void setParameter(int32_t index, float value) override;

    // Raised by the constructor when the editor could not be created.
    bool outOfMemory() const { return editorFailed; }
    // Null when the editor could not be created.
    editor::PerformerEditor* performerEditor() const { return view; }

private:
    editor::PerformerEditor* view = nullptr; // owned by the effect base, as its editor
    bool editorFailed = false;
};

} // namespace core
