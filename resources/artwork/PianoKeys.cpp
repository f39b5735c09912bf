// One octave of the on-screen piano in two pictures: the upper row (the tops of the twelve
// keys, 34 pixels) and the lower row (the fronts of the seven white keys, 22 pixels). Each
// picture holds the released octave above the pressed one. The editor shows every section
// of the piano as a slice of these pictures at the section's offset in the octave, so
// everything a key shows, its shading, its separator lines and the shadows the black keys
// cast on it, is painted inside that key's own sections.
#include "Artwork.h"

#include "groups/PianoGroup.h"

#include <algorithm>

namespace artwork {

namespace {

using groups::PianoGroup;

constexpr int kOctave = PianoGroup::kOctaveWidth;
constexpr int kUpper = PianoGroup::kUpperHeight;
constexpr int kLower = PianoGroup::kLowerHeight;
constexpr int kKeyLength = kUpper + kLower; // a white key's rows, top to front edge

constexpr Colour kIvory{247.0, 245.0, 238.0};
constexpr Colour kPressedIvory{214.0, 216.0, 222.0};
constexpr Colour kSeparator{132.0, 131.0, 128.0};

struct Span {
    int left;  // first column
    int right; // one past the last column
};

// The octave's sections, as the piano lays them out.
struct Octave {
    Span upper[12]; // by pitch class
    Span lower[7];  // by white key
    bool black[12];
};

Octave octave() {
    PianoGroup piano;
    piano.layout(0, 0);
    Octave o{};
    for (int pc = 0; pc < 12; ++pc) {
        const groups::ParamDescriptor& d = piano.descriptor(pc);
        o.upper[pc] = {d.x, d.x + d.width};
        o.black[pc] = PianoGroup::whitePosition(pc) < 0;
    }
    for (int w = 0; w < 7; ++w) {
        const groups::ParamDescriptor& d = piano.descriptor(PianoGroup::kLowerFirst + w);
        o.lower[w] = {d.x, d.x + d.width};
    }
    return o;
}

// Lightness of a white key along its length: a shadow under the key slip at the top, a
// gentle brightening towards the player, and the rounded front edge at the bottom. A
// pressed key sinks: the shadow at the top deepens and less of the front edge shows.
double whiteShade(int row, bool pressed) {
    static constexpr double kTop[6] = {0.50, 0.70, 0.86, 0.93, 0.96, 0.975};
    static constexpr double kPressedTop[6] = {0.40, 0.55, 0.70, 0.82, 0.90, 0.95};
    static constexpr double kFront[4] = {0.955, 0.87, 0.74, 0.52};
    static constexpr double kPressedFront[4] = {1.0, 1.0, 0.84, 0.55};
    if (row < 6)
        return pressed ? kPressedTop[row] : kTop[row];
    if (row >= kKeyLength - 4)
        return pressed ? kPressedFront[row - (kKeyLength - 4)] : kFront[row - (kKeyLength - 4)];
    return 0.975 + 0.025 * (row - 6) / (kKeyLength - 4 - 6);
}

Colour whiteKey(int row, bool pressed) {
    return scaled(pressed ? kPressedIvory : kIvory, whiteShade(row, pressed));
}

// A black key from above: bevelled long sides, a glossy top that lightens towards the
// player, and the sloping front face at the bottom; pressed, the key turns a lighter
// charcoal and shows less of its front.
Colour blackKey(int column, Span s, int row, bool pressed) {
    double level;
    if (row == 0) {
        level = 10;
    } else if (row >= kUpper - 1) {
        level = 8;
    } else if (row >= kUpper - 2) {
        level = pressed ? 36 : 40;
    } else if (!pressed && row >= kUpper - 7) {
        level = 70 + 6 * (row - (kUpper - 7)); // the front face, catching the light
    } else if (pressed && row >= kUpper - 4) {
        level = 82 + 4 * (row - (kUpper - 4));
    } else {
        level = (pressed ? 50 : 24) + 12.0 * row / kUpper;
    }
    Colour c = pressed ? Colour{level, level, level + 5} : Colour{level, level, level + 2};
    if (column == s.left)
        return lift(c, 26);
    if (column == s.left + 1)
        return lift(c, 10);
    if (column == s.right - 1)
        return scaled(c, 0.45);
    if (column == s.right - 2)
        return scaled(c, 0.75);
    return c;
}

// Darkening of a white key's top by the black key on its left: a shadow cast to the lower
// right, strongest next to the black key.
double castShadow(const Octave& o, int column, int row) {
    if (row >= kUpper - 2)
        return 1.0;
    for (int pc = 0; pc < 12; ++pc) {
        if (!o.black[pc])
            continue;
        if (column == o.upper[pc].right)
            return 0.82;
        if (column == o.upper[pc].right + 1)
            return 0.94;
    }
    return 1.0;
}

bool underBlackKey(const Octave& o, int column) {
    for (int pc = 0; pc < 12; ++pc)
        if (o.black[pc] && column >= o.upper[pc].left && column < o.upper[pc].right)
            return true;
    return false;
}

// The white key that owns `column` in a row of sections, and whether the column is that
// key's first (where a separator line runs) or last.
struct Place {
    bool first;
    bool last;
};

Place placeIn(Span s, int column) {
    return {column == s.left, column == s.right - 1};
}

// The separator between two white keys is drawn as the first column of the right-hand key;
// the last column of the left-hand key is slightly shaded to round its edge.
Colour withEdges(Colour c, Place p, int row, bool pressed) {
    if (p.first)
        return mix(c, kSeparator, row >= kKeyLength - 1 ? 0.5 : 0.9);
    if (p.last)
        return scaled(c, pressed ? 0.95 : 0.965);
    return c;
}

} // namespace

Image drawKeyTop() {
    const Octave o = octave();
    Image image(kOctave, 2 * kUpper, kBlack);
    for (int state = 0; state < 2; ++state) {
        bool pressed = state == 1;
        for (int pc = 0; pc < 12; ++pc) {
            Span s = o.upper[pc];
            for (int row = 0; row < kUpper; ++row) {
                for (int x = s.left; x < s.right; ++x) {
                    Colour c;
                    if (o.black[pc]) {
                        c = blackKey(x, s, row, pressed);
                    } else {
                        // In the upper row a white key meets another white key only at
                        // E|F and B|C; elsewhere its neighbours are black keys.
                        bool first = x == s.left && (pc == 0 || pc == 5);
                        bool last = x == s.right - 1 && (pc == 4 || pc == 11);
                        c = withEdges(whiteKey(row, pressed), {first, last}, row, pressed);
                        c = scaled(c, castShadow(o, x, row));
                    }
                    image.set(x, state * kUpper + row, c);
                }
            }
        }
    }
    return image;
}

Image drawKeyBottom() {
    const Octave o = octave();
    Image image(kOctave, 2 * kLower, kBlack);
    for (int state = 0; state < 2; ++state) {
        bool pressed = state == 1;
        for (int w = 0; w < 7; ++w) {
            Span s = o.lower[w];
            for (int row = 0; row < kLower; ++row) {
                for (int x = s.left; x < s.right; ++x) {
                    Colour c = whiteKey(kUpper + row, pressed);
                    c = withEdges(c, placeIn(s, x), kUpper + row, pressed);
                    // Just below a black key's end, the key lies in its shadow.
                    if (row < 2 && underBlackKey(o, x))
                        c = scaled(c, row == 0 ? 0.80 : 0.93);
                    image.set(x, state * kLower + row, c);
                }
            }
        }
    }
    return image;
}

} // namespace artwork
