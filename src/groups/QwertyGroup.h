// The computer keyboard: 62 keys that the engine polls by virtual-key code, each drawn as
// a key button with its legends and the note text of its assignment. Item k (0-61) is key
// k's on-screen button, 1.0 while pressed with the mouse; item 62 + k is its assignment (a
// MIDI note, or -1 none, -2 sustain, -3 octave down, -4 octave up) whose `name` holds the
// note text the key shows, and whose `link` and `pressedNote` carry the key engine's state.
// The group also holds the learning selection: the key waiting for a note.
//
// Threads: `selectedKey` and `rightButtonFlag` are atomics written on the editor's and
// host's threads; the audio thread reads the keys' codes and the assignment values.
#pragma once

#include "groups/ParamGroup.h"
#include "groups/Truncate.h"

namespace groups {

// Assignment codes of a computer key.
enum Assignment : int32_t {
    kAssignNone = -1,
    kAssignSustain = -2,
    kAssignOctaveDown = -3,
    kAssignOctaveUp = -4,
};

// The note texts shown for the three special assignments (the assignment buttons' labels).
struct SpecialTexts {
    const char* sustain;
    const char* octaveDown;
    const char* octaveUp;
};

class QwertyGroup : public ParamGroup {
public:
    static constexpr int kKeyCount = 62;
    static constexpr int kItemCount = 2 * kKeyCount;
    static constexpr int kRowPitch = 29; // pixels from one key row to the next
    static constexpr int kKeyHeight = 28;

    QwertyGroup() : ParamGroup(kItemCount) {}

    void layout(int x0, int y0) override;

    // Learning selection: a left-click on a key selects it, unless a key is already
    // selected; a right-click clears the key's assignment. Returns the key's index + 1 so
    // that it is repainted, or 0.
    int32_t onChange(int index) override;

    // Paints key `index` (0-61): legends, note text and bevel, sunken while selected.
    void drawItem(int index, kit::DrawContext& context) override;

    // Rebuilds every assignment item's note text from its value.
    void refreshNoteTexts(const SpecialTexts& special);

    // The note text of one assignment value (truncated toward zero).
    static void assignmentText(float assignment, const SpecialTexts& special, char* text);

    static constexpr int assignmentItem(int key) { return kKeyCount + key; }
    int32_t assignment(int key) const { return truncateToInt(value(assignmentItem(key))); }

    std::atomic<int32_t> selectedKey{-1};
    // Whether the right mouse button was down at the editor's last control change.
    std::atomic<int32_t> rightButtonFlag{0};
};

} // namespace groups
