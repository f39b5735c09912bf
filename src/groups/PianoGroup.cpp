#include "groups/PianoGroup.h"

#include "groups/ParamTable.h"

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
    // Names, labels and kinds as the parameter table makes the piano's rows.
    const auto row = [](int item) { return paramInfo(paramIndex(GroupId::kPiano, item)); };
    for (int k = 0; k < kUpperCount; ++k) {
        const Section& s = kUpperSections[k % 12];
        const ParamInfo p = row(k);
        descriptor(k).set(p.control, x0 + kOctaveWidth * (k / 12) + s.offset, y0, p.name, p.label,
                          kLowestNote + k, s.width, kUpperHeight, 0);
    }
    for (int w = 0; w < kItemCount - kLowerFirst; ++w) {
        const Section& s = kLowerSections[w % 7];
        const ParamInfo p = row(kLowerFirst + w);
        descriptor(kLowerFirst + w)
            .set(p.control, x0 + kOctaveWidth * (w / 7) + s.offset, y0 + kUpperHeight, p.name,
                 p.label, whiteKeyNote(w), s.width, kLowerHeight, 0);
    }
}

} // namespace groups
