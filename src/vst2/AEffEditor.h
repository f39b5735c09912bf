// The editor side of the VST 2.x boundary: what the effect base forwards to an editor.
// Knows nothing of windows or drawing; the GUI kit's editor base derives from it.
//
// Threads: the host calls these on its user-interface thread.
#pragma once

#include "vst2/VstAbi.h"

namespace vst {

class AudioEffectX;

class AEffEditor {
public:
    // Registers the new editor as `effect`'s editor and declares effFlagsHasEditor.
    explicit AEffEditor(AudioEffectX* effect);
    // Unregisters the editor from its effect if the effect still has it.
    virtual ~AEffEditor();

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual bool getRect(ERect** rect);
    // An open that answers false or throws is followed by close, which must undo whatever
    // part of the open was done.
    virtual bool open(void* parentWindow);
    virtual void close();
    virtual void idle() {}
    virtual int32_t onKeyDown(VstKeyCode&) { return 0; }
    virtual int32_t onKeyUp(VstKeyCode&) { return 0; }
    virtual bool setKnobMode(int32_t) { return false; }

    AudioEffectX* getEffect() const { return effect; }
    void* getSystemWindow() const { return systemWindow; }

protected:
    AudioEffectX* effect;
    void* systemWindow = nullptr;
    ERect rect{0, 0, 0, 0};
};

} // namespace vst
