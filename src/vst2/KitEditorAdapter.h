// The VST 2.x editor calls answered by an editor of the GUI kit: the effect base forwards the
// host's editor opcodes here, and this adapter owns the kit editor and passes them on. The
// rectangle it reports is the kit editor's size at the origin.
//
// Threads: the host's user-interface thread.
#pragma once

#include "kit/AEffGUIEditor.h"
#include "vst2/AEffEditor.h"

#include <memory>

namespace vst {

class KitEditorAdapter : public AEffEditor {
public:
    // Registers itself as `effect`'s editor, which deletes it, and with it `editor`.
    KitEditorAdapter(AudioEffectX* effect, std::unique_ptr<kit::AEffGUIEditor> editor);

    bool getRect(ERect** r) override;
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override { view->idle(); }
    int32_t onKeyDown(VstKeyCode&) override { return view->onKey(true); }
    int32_t onKeyUp(VstKeyCode&) override { return view->onKey(false); }
    bool setKnobMode(int32_t mode) override { return view->setKnobMode(mode); }

private:
    std::unique_ptr<kit::AEffGUIEditor> view;
};

} // namespace vst
