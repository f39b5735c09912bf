#include "groups/PianoGroup.h"

#include "groups/NoteText.h"

namespace groups {

namespace {

struct Section {
    int offset; // pixels from the octave's left edge
    int width;
};

// Upper row, by pitch class C, Db, D, Eb, E, F, Gb, G, Ab, A, Bb, B.
constexpr Section kUpperSections[12] = {{0, 6},  {6, 7},  {13, 6}, {19, 6}, {25, 6}, {31, 6},
                                        {37, 7}, {44, 5}, {49, 6}, {55, 5}, {60, 7}, {67, 5}};
// Lower row, by white key C, D, E, F, G, A, B.
constexpr Section kLowerSections[7] = {{0, 10},  {10, 10}, {20, 11}, {31, 10},
                                       {41, 10}, {51, 11}, {62, 10}};
constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kWhitePositions[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};

} // namespace

int PianoGroup::whiteKeyNote(int w) {
    return kLowestNote + 12 * (w / 7) + kWhiteSemitones[w % 7];
}

int PianoGroup::whitePosition(int pitchClass) {
    return kWhitePositions[pitchClass];
}

void PianoGroup::layout(int x0, int y0) {
    char name[kNoteTextSize];
    for (int k = 0; k < kUpperCount; ++k) {
        const Section& s = kUpperSections[k % 12];
        noteText(kLowestNote + k, name);
        descriptor(k).set(kKindPianoUpper, x0 + kOctaveWidth * (k / 12) + s.offset, y0, name,
                          "keytop", kLowestNote + k, s.width, kUpperHeight, 0);
    }
    for (int w = 0; w < kItemCount - kLowerFirst; ++w) {
        const Section& s = kLowerSections[w % 7];
        int note = whiteKeyNote(w);
        noteText(note, name);
        descriptor(kLowerFirst + w)
            .set(kKindPianoLower, x0 + kOctaveWidth * (w / 7) + s.offset, y0 + kUpperHeight, name,
                 "keybot", note, s.width, kLowerHeight, 0);
    }
}

} // namespace groups
