#include "engine/PanelGroup.h"

#include "groups/QwertyGroup.h"
#include "groups/Truncate.h"
#include "platform/Input.h"

namespace engine {

using groups::truncateToInt;

namespace {

struct PanelRow {
    const char* name;
    const char* text;
    int32_t kind;
    int32_t link;
    int32_t x; // from the panel's origin
    int32_t y;
    int32_t width;
    int32_t height;
};

using namespace groups;

// clang-format off
constexpr PanelRow kPanelRows[PanelGroup::kItemCount] = {
    {"titleL",  "",     kKindGuidePanel,   0,                    0,   0, 100, 180},
    {"titleR",  "",     kKindGuidePanel,   0,                  457,   0, 100, 180},
    {"veloPD",  "",     kKindDisplay,      0,                  488, 127,  66,  11},
    {"velo",    "",     kKindKnob,         0,                  463, 120,   0,  15},
    {"tranPD",  "",     kKindDisplay,      0,                  488, 151,  66,  11},
    {"tran",    "",     kKindKnob,         0,                  463, 144,   0,  15},
    {"sustain", "sus",  kKindAssignButton, kAssignSustain,      45, 176,  40,  10},
    {"oct-",    "oct-", kKindAssignButton, kAssignOctaveDown,  470, 176,  24,  10},
    {"oct+",    "oct+", kKindAssignButton, kAssignOctaveUp,    495, 176,  24,  10},
    {"qwe on",  "",     kKindOnOff,        0,                  535, 110,   0,   1},
    {"mou on",  "",     kKindOnOff,        0,                  535,  15,   0,   1},
    {"sensPD",  "",     kKindDisplay,      0,                  488,  60,  66,  11},
    {"sens",    "",     kKindKnob,         0,                  463,  53,   1, 100},
    {"midiPD",  "",     kKindDisplay,      0,                  488,  84,  66,  11},
    {"midi",    "",     kKindKnob,         0,                  463,  77,   0, 127},
    {"leftX",   "",     kKindMenu,         0,                  495,  28,  20,  10},
    {"leftY",   "",     kKindMenu,         0,                  528,  28,  20,  10},
    {"rightX",  "",     kKindMenu,         0,                  495,  38,  20,  10},
    {"rightY",  "",     kKindMenu,         0,                  528,  38,  20,  10},
};
// clang-format on

} // namespace

void PanelGroup::layout(int x0, int y0) {
    // A screen that reports no width would make the sensitivity infinite; count it as one pixel.
    screenPixels = platform::screenWidth() > 0 ? platform::screenWidth() : 1;
    for (int i = 0; i < kItemCount; ++i) {
        const PanelRow& r = kPanelRows[i];
        descriptor(i).set(r.kind, x0 + r.x, y0 + r.y, r.name, r.text, 0, r.width, r.height, r.link);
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
    return (knob + 0.01) * 3333.0 / screenPixels;
}

static_assert(PanelGroup::kItemCount <= 32, "one bit per item in `marked`");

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
        store(noteVelocity, truncateToInt(static_cast<double>(v) * 127.0));
        break;
    case kTranspose:
        store(semitones, truncateToInt((static_cast<double>(v) - 0.5) * 72.0));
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
        store(controller, truncateToInt(static_cast<double>(v) * 127.0));
        break;
    case kLeftX:
    case kLeftY:
    case kRightX:
    case kRightY:
        store(targets[index - kLeftX], menuTarget(truncateToInt(v), userCc()));
        break;
    default:
        break;
    }
    return groups::kRedrawNothing;
}

} // namespace engine
