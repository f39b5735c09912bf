// One parameter's description: its name and label towards the host, the kind of control
// that shows it in the editor, its place on screen, and two integers whose meaning depends
// on the group (a computer key's virtual-key code and assignment link, a piano key's note,
// an assignment button's special code). Layouts write descriptors once; afterwards only a
// computer key's assignment item changes (its note text in `name`, and the keyboard
// engine's `link` and `pressedNote`).
//
// Threads: `link` and `pressedNote` are written by the audio thread and so are atomics.
// A computer key's note text in `name` is rewritten by learning (editor thread) and by
// program switches (host thread) while the host may ask for the name and the editor draw
// it, on any thread: such a name is written only through setName and read through
// copyName, a sequence lock whose readers never block a writer and take no lock (they
// retry the few bytes if a write overlapped). Names that never change after layout (every
// other item's) and code that no writer can overlap may read `name` directly.
#pragma once

#include <atomic>
#include <cstdint>

namespace groups {

// Control kinds: which control the editor makes for an item. Any other value makes none.
enum ControlKind : int32_t {
    kKindNone = -1,        // no control: a parameter the editor does not show
    kKindPianoUpper = 0,   // momentary slice of the piano's upper key row
    kKindPianoLower = 1,   // momentary slice of the piano's lower key row
    kKindKnob = 2,         // knob
    kKindDisplay = 3,      // value display of the knob after it
    kKindKeyButton = 5,    // a computer key, painted by its group
    kKindGuidePanel = 6,   // passive view: guide texts, or nothing
    kKindAssignButton = 7, // key button that also completes a learning
    kKindOnOff = 8,        // on/off switch
    kKindMenu = 9,         // option menu of mouse-axis targets
};

constexpr int kDescriptorTextSize = 33; // 32 characters and the NUL

// Copies at most kDescriptorTextSize - 1 characters and the NUL.
void copyDescriptorText(char* target, const char* source);

struct ParamDescriptor {
    char name[kDescriptorTextSize];
    char text[kDescriptorTextSize];
    int32_t kind;
    int32_t code;
    std::atomic<int32_t> link;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    std::atomic<int32_t> pressedNote;
    std::atomic<uint32_t> nameVersion{0}; // odd while a writer is changing `name` or `text`

    // Fills every field but `pressedNote`, which keeps its value.
    ParamDescriptor& set(int32_t kind, int32_t x, int32_t y, const char* name, const char* text,
                         int32_t code, int32_t width, int32_t height, int32_t link);
    // `name` and `text` change while other threads may read them (a key's note text by
    // learning and program switches, a key's legends when the keyboard layout changes).
    // Writes: any thread but the audio thread; concurrent writers take turns, the last one's
    // text stays. Reads: any thread, a whole text as some write left it, never a mix of two;
    // at most `size` - 1 characters and the NUL.
    void setName(const char* newName) { writeShared(name, newName); }
    void copyName(char* target, int size) const { readShared(name, target, size); }
    void setLabel(const char* newText) { writeShared(text, newText); }
    void copyLabel(char* target, int size) const { readShared(text, target, size); }

    // `code` and `link` mean different things for different items; these name each use.
    // A computer key: the virtual-key code it is polled with.
    int32_t virtualKey() const { return code; }
    // A computer key: the local index of its assignment item.
    int32_t assignmentItem() const { return link.load(std::memory_order_relaxed); }
    // An assignment item: its key's 16-bit state at the keyboard engine's last poll, bit 0
    // cleared (0: up).
    int32_t keyState() const { return link.load(std::memory_order_relaxed); }
    void setKeyState(int32_t state) { link.store(state, std::memory_order_relaxed); }
    // An assignment button ("sustain", "oct-", "oct+"): the code it gives a computer key.
    int32_t specialAssignment() const { return link.load(std::memory_order_relaxed); }

private:
    // A sequence lock over both texts, counted by `nameVersion`.
    void writeShared(char (&field)[kDescriptorTextSize], const char* source);
    void readShared(const char (&field)[kDescriptorTextSize], char* target, int size) const;
};

} // namespace groups
