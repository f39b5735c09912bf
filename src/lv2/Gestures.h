// The user's gestures on parameters, as the editor's controls bracket them for a VST host
// (audioMasterBeginEdit when a knob is taken hold of or a button pressed, audioMasterEndEdit
// when it is let go), kept for the LV2 editor, which tells its host (ui:touch) at the host's
// next idle, in order with the values the gesture set.
//
// Per parameter two counters that only grow: gestures begun and gestures ended. A reader that
// reads `ended`, then the parameter's value, then `begun` sees the value of every gesture it
// counts as ended, and counts as begun the gesture of any value it read: so a gesture that
// began and ended between two reads still reaches the host as grab, value, release.
//
// Threads: begin and end on whichever thread runs the controls (the platform's window thread,
// or the host's UI thread inside its idle), never waiting; read on the host's UI thread. The
// owner is set and read on the host's UI threads.
#pragma once

#include "core/ParamIndex.h"

#include <atomic>
#include <cstdint>

namespace lv2 {

class Gestures {
public:
    // The user took hold of parameter `index`; ignored outside the parameters.
    void begin(int32_t index);
    // The user let go of it.
    void end(int32_t index);

    // How many gestures on `index` have ended: read before the parameter's value.
    uint32_t ended(int32_t index) const;
    // How many have begun: read after the parameter's value.
    uint32_t begun(int32_t index) const;

    // The UI that holds the editor these gestures come from, and so tells its host of them;
    // several UIs of one instance may exist, one editor among them.
    void claim(const void* ui) { owner.store(ui, std::memory_order_relaxed); }
    void disown(const void* ui);
    bool ownedBy(const void* ui) const { return owner.load(std::memory_order_relaxed) == ui; }

private:
    std::atomic<uint32_t> begins[core::kNumParams] = {};
    std::atomic<uint32_t> ends[core::kNumParams] = {};
    std::atomic<const void*> owner{nullptr};
};

} // namespace lv2
