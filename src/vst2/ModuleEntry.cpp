#include "vst2/ModuleEntry.h"

#include "vst2/PerformerEdition.h"

extern "C" vst::AEffect* VSTCALL zabrinMain(vst::HostCallback host) {
    if (!host || host(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
        return nullptr;
    }
    vst::PerformerEdition* effect = nullptr;
    try {
        effect = new vst::PerformerEdition(host);
    } catch (...) {
        return nullptr; // out of memory: whatever was made is gone again
    }
    try {
        effect->keepEditorCallsForIdle();
    } catch (...) {
        delete effect; // out of memory: nothing is left
        return nullptr;
    }
    // An instance whose editor could not be made plays on without one: it declares no editor.
    return effect->getAeffect();
}
