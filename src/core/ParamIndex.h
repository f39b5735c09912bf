// The global parameter indices as the host sees them, and the groups they map to:
// 0-132 the on-screen piano, 133-151 the control panel, 152-213 the computer keys and
// 214-275 their note assignments (214 + k belongs to key k), then the parameters appended
// since (groups/ParamTable.h, whose blocks say where each index belongs). Hosts store
// automation and programs by these indices, so a group that grows moves every index after
// it: parameters are only ever appended after the last block.
//
// Threads: constants only.
#pragma once

#include "engine/PanelGroup.h"
#include "groups/KeyNames.h"
#include "groups/ParamTable.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"

#include <cstdint>

namespace core {

constexpr int32_t kNumParams = groups::kParamCount;
constexpr int32_t kNumPrograms = 10;

constexpr int32_t kPianoFirst = 0;
constexpr int32_t kPanelFirst = 133;
constexpr int32_t kQwertyFirst = 152;
constexpr int32_t kAssignmentFirst = 214;

// Each group starts where the one before it ends, as the table's blocks place them.
static_assert(kPanelFirst == groups::blockStart(1) && kQwertyFirst == groups::blockStart(2));
static_assert(kPanelFirst == kPianoFirst + groups::PianoGroup::kItemCount);
static_assert(kQwertyFirst == kPanelFirst + groups::kFirstPanelItems);
static_assert(kAssignmentFirst == kQwertyFirst + groups::QwertyGroup::kKeyCount);
static_assert(kNumParams >= kQwertyFirst + groups::QwertyGroup::kItemCount);

// Panel parameters by global index.
constexpr int32_t panelParam(engine::PanelGroup::Item item) {
    return groups::paramIndex(groups::GroupId::kPanel, item);
}
constexpr int32_t kParamVelocity = panelParam(engine::PanelGroup::kVelocity);
constexpr int32_t kParamTranspose = panelParam(engine::PanelGroup::kTranspose);
constexpr int32_t kParamKeyboardOn = panelParam(engine::PanelGroup::kKeyboardSwitch);
constexpr int32_t kParamMouseOn = panelParam(engine::PanelGroup::kMouseSwitch);
constexpr int32_t kParamSensitivity = panelParam(engine::PanelGroup::kSensitivity);
constexpr int32_t kParamUserCc = panelParam(engine::PanelGroup::kUserCc);
constexpr int32_t kParamLeftX = panelParam(engine::PanelGroup::kLeftX);
constexpr int32_t kParamLeftY = panelParam(engine::PanelGroup::kLeftY);
constexpr int32_t kParamRightX = panelParam(engine::PanelGroup::kRightX);
constexpr int32_t kParamRightY = panelParam(engine::PanelGroup::kRightY);
constexpr int32_t kParamMidiChannel = panelParam(engine::PanelGroup::kMidiChannel);

// A computer key's on-screen button and its note assignment, by global index.
constexpr int32_t keyParam(groups::Key key) {
    return kQwertyFirst + key;
}
constexpr int32_t assignmentParam(groups::Key key) {
    return kAssignmentFirst + key;
}

} // namespace core
