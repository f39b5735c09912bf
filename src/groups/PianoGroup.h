// The on-screen piano: seven octaves, notes 24-107, cut into an upper row of 84 sections
// (one per chromatic note) and a lower row of 49 sections (one per white key, under the
// black keys' ends). Each section is one parameter whose value is 1.0 while it shows pressed.
//
// Threads: layout runs once in the plug-in's constructor; values as in ParamGroup.
#pragma once

#include "groups/ParamGroup.h"

namespace groups {

class PianoGroup : public ParamGroup {
public:
    static constexpr int kItemCount = 133;
    static constexpr int kUpperCount = 84;  // items 0-83, one per semitone
    static constexpr int kLowerFirst = 84;  // items 84-132, one per white key
    static constexpr int kLowestNote = 24;  // C0
    static constexpr int kOctaveWidth = 72; // pixels, in both rows
    static constexpr int kUpperHeight = 34;
    static constexpr int kLowerHeight = 22;

    PianoGroup() : ParamGroup(kItemCount) {}

    void layout(int x0, int y0) override;

    // The note of lower item 84 + w, and the white-key position (0-6) of a pitch class, or
    // -1 for a black key.
    static int whiteKeyNote(int w);
    static int whitePosition(int pitchClass);
};

} // namespace groups
