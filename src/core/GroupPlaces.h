// Where the three groups lie in the editor, for every model that holds them.
#pragma once

#include "engine/PanelGroup.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"

#include <cstdint>

namespace core {

struct GroupOrigin {
    int x;
    int y;
};
constexpr GroupOrigin kPianoOrigin{26, 190};
constexpr GroupOrigin kPanelOrigin{0, 0};
constexpr GroupOrigin kQwertyOrigin{121, 26};
// The on-screen computer keyboard's extent from its origin, bevels included.
constexpr int32_t kKeyboardWidth = 318;
constexpr int32_t kKeyboardHeight =
    4 * groups::QwertyGroup::kRowPitch + groups::QwertyGroup::kKeyHeight + 1;

static_assert(groups::QwertyGroup::kKeyCount <= 64, "one bit per key in a model's stale texts");

inline void layOutGroups(groups::PianoGroup& piano, engine::PanelGroup& panel,
                         groups::QwertyGroup& qwerty) {
    piano.layout(kPianoOrigin.x, kPianoOrigin.y);
    panel.layout(kPanelOrigin.x, kPanelOrigin.y);
    qwerty.layout(kQwertyOrigin.x, kQwertyOrigin.y);
}

} // namespace core
