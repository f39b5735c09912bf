// The control panel: the first version's 19 parameters (knobs, value displays, the two
// switches, the three assignment buttons, the four mouse-axis menus and the two guide
// panels) and those appended since (the MIDI channel). `onChange` turns
// the panel's values into the settings the engine reads on every audio callback. A stored
// value is marked (`markChanged`) until its item is notified; the audio thread notifies the
// items still marked at the start of its next callback (`applyMarked`), so host automation
// reaches the engine by the next block, while the editor and program switches, which notify
// at once, keep their own order (an axis on "user" copies the controller number of the
// moment its menu is notified).
//
// Threads: `layout` runs on the host's thread; `onChange` on the host's and editor's
// threads and, through `applyMarked`, on the audio thread: it only stores atomics, so it
// neither waits nor allocates. `markChanged` runs on any thread. The derived settings are
// atomics read by the audio thread.
#pragma once

#include "engine/MidiTarget.h"
#include "groups/ParamGroup.h"
#include "groups/ParamTable.h"

#include <atomic>
#include <iterator>

namespace engine {

// The position of the first entry of `entries` whose target is `target`.
template <typename Entry, size_t N>
constexpr int positionOf(const Entry (&entries)[N], int32_t target) {
    for (size_t i = 0; i < N; ++i) {
        if (entries[i].target == target) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class PanelGroup : public groups::ParamGroup {
public:
    static constexpr int kItemCount = groups::kPanelParamCount;

    // Local indices of the items the engine and editor name: rows of groups::kPanelParams.
    enum Item : int {
        kTitleLeft = 0,
        kTitleRight = 1,
        kVelocityDisplay = 2,
        kVelocity = 3,
        kTransposeDisplay = 4,
        kTranspose = 5,
        kSustainButton = 6,
        kOctaveDownButton = 7,
        kOctaveUpButton = 8,
        kKeyboardSwitch = 9,
        kMouseSwitch = 10,
        kSensitivityDisplay = 11,
        kSensitivity = 12,
        kUserCcDisplay = 13,
        kUserCc = 14,
        kLeftX = 15,
        kLeftY = 16,
        kRightX = 17,
        kRightY = 18,
        kMidiChannel = 19,
    };

    // The axes, in the order of the four menus.
    enum Axis : int { kAxisLeftX = 0, kAxisLeftY = 1, kAxisRightX = 2, kAxisRightY = 3 };

    // The axis menus' entries, in the order the menus show them, with the MIDI target of
    // each: the texts are groups::kAxisMenuLabels, entry by entry. A menu's value is the
    // position of its entry, and hosts, banks and saved projects store it as that number (as
    // they store every parameter by its index): new entries are appended, never inserted,
    // reordered or removed.
    struct MenuEntry {
        const char* text;
        int32_t target; // a MidiTarget, or kTargetUserCc
    };
    // Marks the entry that drives the controller chosen with "midi"; never sent as a target.
    static constexpr int32_t kTargetUserCc = -2;
    static constexpr MenuEntry kMenu[] = {
        {groups::kAxisMenuLabels[0].text, kTargetNone},
        {groups::kAxisMenuLabels[1].text, kTargetPitchBend},
        {groups::kAxisMenuLabels[2].text, kTargetModulation},
        {groups::kAxisMenuLabels[3].text, kTargetPressure},
        {groups::kAxisMenuLabels[4].text, kTargetBreath},
        {groups::kAxisMenuLabels[5].text, kTargetBalance},
        {groups::kAxisMenuLabels[6].text, kTargetVolume},
        {groups::kAxisMenuLabels[7].text, kTargetPan},
        {groups::kAxisMenuLabels[8].text, kTargetVelocity},
        {groups::kAxisMenuLabels[9].text, kTargetUserCc},
    };
    static constexpr int kMenuEntryCount = static_cast<int>(std::size(kMenu));
    static_assert(kMenuEntryCount == groups::kAxisMenuEntryCount, "a target for every entry");
    // The position of the "user" entry.
    static constexpr int kUserEntry = positionOf(kMenu, kTargetUserCc);
    static_assert(kUserEntry >= 0, "the menu has a \"user\" entry");

    PanelGroup() : ParamGroup(kItemCount) {}

    int32_t onChange(int index) override;
    // Marks item `index` as set without its notification; any thread, never waits.
    void markChanged(int index);
    // Notifies every marked item once, in index order (so "midi" before the menus, as at a
    // program switch). Audio thread, at the start of a callback.
    void applyMarked();
    void layout(int x0, int y0) override;

    // The MIDI target of axis-menu entry `entry`; the "user" entry gives `userCc`.
    static int32_t menuTarget(int32_t entry, int32_t userCc);

    int32_t keyboardOn() const { return keyboard.load(std::memory_order_relaxed); }
    int32_t mouseOn() const { return mouse.load(std::memory_order_relaxed); }
    int32_t velocity() const { return noteVelocity.load(std::memory_order_relaxed); }
    int32_t transpose() const { return semitones.load(std::memory_order_relaxed); }
    int32_t userCc() const { return controller.load(std::memory_order_relaxed); }
    int32_t axisTarget(int axis) const { return targets[axis].load(std::memory_order_relaxed); }
    // The channel every message goes out on: 0-15 for channels 1-16.
    int32_t midiChannel() const { return channel.load(std::memory_order_relaxed); }
    // MIDI value units per pixel of mouse travel: ("sens" + 0.01) x 3333 / screen width.
    double sensitivity() const;
    int32_t screenWidth() const { return screenPixels; }

private:
    int32_t screenPixels = 1;
    std::atomic<int32_t> keyboard{0};
    std::atomic<int32_t> mouse{0};
    std::atomic<int32_t> noteVelocity{0};
    std::atomic<int32_t> semitones{0};
    std::atomic<int32_t> controller{0};
    std::atomic<int32_t> targets[4] = {};
    std::atomic<int32_t> channel{0};
    std::atomic<float> sensitivityKnob{0.0f}; // the "sens" value the sensitivity derives from
    std::atomic<uint32_t> marked{0};          // bit i: item i set since its last notification
};

} // namespace engine
