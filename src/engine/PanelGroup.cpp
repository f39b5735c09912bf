#include "engine/PanelGroup.h"

#include "groups/QwertyGroup.h"
#include "groups/Truncate.h"
#include "platform/Input.h"

namespace engine {

using groups::truncateToInt;

namespace {

// The number the displays show for `v`: base 0, so it is truncate((v - centre) x perUnit),
// saturated to 32 bits.
int32_t readAs(const groups::Reading& reading, float v) {
    return static_cast<int32_t>(groups::shownValue(reading, v));
}

} // namespace

void PanelGroup::layout(int x0, int y0) {
    // A screen that reports no width would make the sensitivity infinite; count it as one pixel.
    screenPixels = platform::screenWidth() > 0 ? platform::screenWidth() : 1;
    for (int i = 0; i < kItemCount; ++i) {
        const groups::PanelParam& r = groups::kPanelParams[i];
        descriptor(i).set(r.control, x0 + r.place.x, y0 + r.place.y, r.name, r.label, 0,
                          r.place.width, r.place.height,
                          r.code == groups::kAssignNone ? 0 : r.code);
    }
}

int32_t PanelGroup::menuTarget(int32_t entry, int32_t userCc) {
    if (entry < 0 || entry >= kMenuEntryCount) {
        return kTargetNone;
    }
    const int32_t target = kMenu[entry].target;
    return target == kTargetUserCc ? userCc : target;
}

double PanelGroup::sensitivity() const {
    double knob = sensitivityKnob.load(std::memory_order_relaxed);
    return (knob + groups::kSensitivityGain.offset) * groups::kSensitivityGain.scale / screenPixels;
}

static_assert(PanelGroup::kItemCount <= 32, "one bit per item in `marked`");
static_assert(groups::kVelocityReading.base == 0 && groups::kTransposeReading.base == 0 &&
                  groups::kUserCcReading.base == 0,
              "the engine's numbers are the displays' without their base");

void PanelGroup::markChanged(int index) {
    if (index >= 0 && index < kItemCount) {
        marked.fetch_or(uint32_t{1} << index, std::memory_order_release);
    }
}

void PanelGroup::applyMarked() {
    // Acquire: the notification reads the value stored before the mark.
    uint32_t items = marked.exchange(0, std::memory_order_acquire);
    for (int i = 0; items != 0; ++i, items >>= 1) {
        if (items & 1) {
            onChange(i);
        }
    }
}

int32_t PanelGroup::onChange(int index) {
    // Notified now, the item needs no notification from the audio thread. The mark goes
    // before the value is read: a value stored meanwhile is marked again and applied.
    if (index >= 0 && index < kItemCount) {
        marked.fetch_and(~(uint32_t{1} << index), std::memory_order_acq_rel);
    }
    const float v = value(index);
    const auto store = [](std::atomic<int32_t>& field, int32_t x) {
        field.store(x, std::memory_order_relaxed);
    };
    switch (index) {
    case kVelocity:
        store(noteVelocity, readAs(groups::kVelocityReading, v));
        break;
    case kTranspose:
        store(semitones, readAs(groups::kTransposeReading, v));
        break;
    case kKeyboardSwitch:
        store(keyboard, truncateToInt(v));
        break;
    case kMouseSwitch:
        store(mouse, truncateToInt(v));
        break;
    case kSensitivity:
        sensitivityKnob.store(v, std::memory_order_relaxed);
        break;
    case kUserCc:
        store(controller, readAs(groups::kUserCcReading, v));
        break;
    case kLeftX:
    case kLeftY:
    case kRightX:
    case kRightY:
        store(targets[index - kLeftX], menuTarget(truncateToInt(v), userCc()));
        break;
    case kMidiChannel:
        store(channel, groups::clampInt(truncateToInt(v), 1, 16) - 1);
        break;
    default:
        break;
    }
    return groups::kRedrawNothing;
}

} // namespace engine
