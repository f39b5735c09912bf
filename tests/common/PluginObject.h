// The plug-in object behind a record that the module entry made: the VST 2.x edition, and
// the core it owns. For tests that reach past the host's interface (a group's values, the
// editor, the engines).
#pragma once

#include "vst2/PerformerEdition.h"

#include <stdexcept>

namespace testing_plugin {

inline vst::PerformerEdition& editionOf(vst::AEffect* effect) {
    vst::PerformerEdition* edition = vst::PerformerEdition::fromAeffect(effect);
    if (!edition) {
        throw std::logic_error("no plug-in loaded");
    }
    return *edition;
}

inline core::PerformerEffect& performerOf(vst::AEffect* effect) {
    return editionOf(effect).performer();
}

} // namespace testing_plugin
