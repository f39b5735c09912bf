// The computer keyboard: 62 keys that the engine polls by virtual-key code, each drawn as
// a key button with its legends and the note text of its assignment. Item k (0-61) is key
// k's on-screen button, 1.0 while pressed with the mouse; item 62 + k is its assignment (a
// MIDI note, or a key function's code: groups/KeyFunctions.h) whose `name` holds the
// note text the key shows, and whose `link` and `pressedNote` carry the key engine's state.
// The group also holds the learning selection: the key waiting for a note.
//
// The 47 character keys (letters, digits, punctuation) are places on the keyboard, not
// characters: `followLayout` gives each the code and legends that the keyboard layout in
// force gives the key at that place, so that the shapes of the keyboard stay where they are
// on a German or French keyboard. The other 15 keys keep their codes and legends.
//
// Threads: `selectedKey` and `rightButtonFlag` are atomics written on the editor's and
// host's threads; the audio thread reads the assignment values and the keyboard engine's
// copy of the codes. `followLayout` writes codes and legends on the user-interface thread.
#pragma once

#include "groups/KeyFunctions.h"
#include "groups/ParamGroup.h"
#include "groups/Truncate.h"
#include "platform/KeyboardLayout.h"

namespace groups {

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

    // Rebuilds every assignment item's note text from its value.
    void refreshNoteTexts();

    // The note text of one assignment value (truncated toward zero): the note, the key
    // function's text, or "err" for a code below every function's.
    static void assignmentText(float assignment, char* text);

    // The set-1 scan code of key `key`'s place on a US keyboard; 0 for the keys whose codes
    // do not depend on the layout.
    static int scanCode(int key);

    // Gives every character key the virtual-key code and legends that `layout` gives its
    // place; a place without a code keeps the key's own code, and one that types nothing
    // keeps the key's own legends. Returns true when any code or legend changed.
    bool followLayout(platform::KeyboardLayout layout);

    // Writes key `key`'s two legends, which are also its parameter's name and label.
    void setKeyLegends(int key, const char* name, const char* text);

    static constexpr int assignmentItem(int key) { return kKeyCount + key; }
    int32_t assignment(int key) const { return truncateToInt(value(assignmentItem(key))); }

    // Key `key` as laid out: its legends and code on a US keyboard.
    struct HomeKey {
        const char* name;
        const char* text;
        int32_t code;
    };
    static HomeKey homeKey(int key);

    std::atomic<int32_t> selectedKey{-1};
    // Whether the right mouse button was down at the editor's last control change.
    std::atomic<int32_t> rightButtonFlag{0};
};

} // namespace groups
