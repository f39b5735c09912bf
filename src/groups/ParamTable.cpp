/*
 * Describes every parameter to hosts and converts its values. paramInfo finds an index's group and
 * item through paramPlace, then builds the ParamInfo from that group's own source: piano keys from
 * their notes, panel items from the rows of kPanelParams, and computer keys from kKeyPlaces and
 * the keys' home legends. realView chooses how a group's stored raw float maps to the number a
 * host sees. RealView's fromRaw and toRaw convert in both directions, going through shownValue
 * when a parameter has a Reading without a gain. paramDefault gives each index its starting raw
 * value.
 */
#include "groups/ParamTable.h"

#include "groups/KeyNames.h"
#include "groups/NoteText.h"
#include "groups/Truncate.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace groups {

namespace {

// A computer key's place, as its symbols and titles name it: the places are those of a US
// keyboard, whichever layout is in force (the keys follow places, not characters).
struct KeyPlace {
    // Must equal the row's position, as placesInKeyOrder checks, because qwertyInfo indexes
    // kKeyPlaces by key; stem goes into symbols such as "key_left_shift_button", name into titles
    // such as "Key Left Shift note".
    Key key;
    const char* stem;
    const char* name;
};

// clang-format off
constexpr KeyPlace kKeyPlaces[] = {
    {kKeyBacktick, "backtick", "Backtick"},
    {kKey1, "1", "1"}, {kKey2, "2", "2"}, {kKey3, "3", "3"},
    {kKey4, "4", "4"}, {kKey5, "5", "5"}, {kKey6, "6", "6"},
    {kKey7, "7", "7"}, {kKey8, "8", "8"}, {kKey9, "9", "9"},
    {kKey0, "0", "0"},
    {kKeyMinus, "minus", "Minus"},
    {kKeyEquals, "equals", "Equals"},
    {kKeyBackspace, "backspace", "Backspace"},
    {kKeyTab, "tab", "Tab"},
    {kKeyQ, "q", "Q"}, {kKeyW, "w", "W"}, {kKeyE, "e", "E"},
    {kKeyR, "r", "R"}, {kKeyT, "t", "T"}, {kKeyY, "y", "Y"},
    {kKeyU, "u", "U"}, {kKeyI, "i", "I"}, {kKeyO, "o", "O"},
    {kKeyP, "p", "P"},
    {kKeyLeftBracket, "left_bracket", "Left bracket"},
    {kKeyRightBracket, "right_bracket", "Right bracket"},
    {kKeyBackslash, "backslash", "Backslash"},
    {kKeyCapsLock, "caps_lock", "Caps Lock"},
    {kKeyA, "a", "A"}, {kKeyS, "s", "S"}, {kKeyD, "d", "D"},
    {kKeyF, "f", "F"}, {kKeyG, "g", "G"}, {kKeyH, "h", "H"},
    {kKeyJ, "j", "J"}, {kKeyK, "k", "K"}, {kKeyL, "l", "L"},
    {kKeySemicolon, "semicolon", "Semicolon"},
    {kKeyApostrophe, "apostrophe", "Apostrophe"},
    {kKeyEnter, "enter", "Enter"},
    {kKeyLeftShift, "left_shift", "Left Shift"},
    {kKeyZ, "z", "Z"}, {kKeyX, "x", "X"}, {kKeyC, "c", "C"},
    {kKeyV, "v", "V"}, {kKeyB, "b", "B"}, {kKeyN, "n", "N"},
    {kKeyM, "m", "M"},
    {kKeyComma, "comma", "Comma"},
    {kKeyPeriod, "period", "Period"},
    {kKeySlash, "slash", "Slash"},
    {kKeyUp, "up", "Up arrow"},
    {kKeyRightShift, "right_shift", "Right Shift"},
    {kKeyLeftCtrl, "left_ctrl", "Left Ctrl"},
    {kKeyLeftAlt, "left_alt", "Left Alt"},
    {kKeySpace, "space", "Space bar"},
    {kKeyRightAlt, "right_alt", "Right Alt"},
    {kKeyRightCtrl, "right_ctrl", "Right Ctrl"},
    {kKeyLeft, "left", "Left arrow"},
    {kKeyDown, "down", "Down arrow"},
    {kKeyRight, "right", "Right arrow"},
};
// clang-format on

constexpr bool placesInKeyOrder() {
    for (int k = 0; k < kNamedKeyCount; ++k) {
        if (kKeyPlaces[k].key != k) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kKeyPlaces) == QwertyGroup::kKeyCount, "one place per computer key");
static_assert(placesInKeyOrder(), "the places stand in key order");

// The assignment items' label, and their name before any note text is built.
constexpr const char* kAssignmentLabel = "   ";

// Works in place up to the NUL; the cast to unsigned char keeps tolower defined for bytes above
// 127.
void lowercase(char* text) {
    for (; *text != '\0'; ++text) {
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
    }
}

ParamInfo pianoInfo(int item) {
    // Items below kLowerFirst are the upper row, one note each counting up from kLowestNote; the
    // rest are lower-row white keys, numbered from zero for whiteKeyNote.
    const bool upper = item < PianoGroup::kLowerFirst;
    const int note = upper ? PianoGroup::kLowestNote + item
                           : PianoGroup::whiteKeyNote(item - PianoGroup::kLowerFirst);
    const char* row = upper ? "upper" : "lower";
    ParamInfo p{};
    noteText(note, p.name);
    // A second copy, because p.name keeps the note text's case for the title: note 61 gives the
    // name "Db3", the symbol "piano_upper_db3" and the title "Piano upper Db3".
    char lowered[kNoteTextSize];
    noteText(note, lowered);
    lowercase(lowered);
    std::snprintf(p.symbol, kSymbolSize, "piano_%s_%s", row, lowered);
    std::snprintf(p.title, kSymbolSize, "Piano %s %s", row, p.name);
    copyDescriptorText(p.label, upper ? "keytop" : "keybot");
    p.nameSource = NameSource::kFixed;
    p.control = upper ? kKindPianoUpper : kKindPianoLower;
    p.kind = ValueKind::kToggle;
    p.maximum = 1.0f;
    p.editorOnly = true;
    p.version = kFirstVersion;
    return p;
}

ParamInfo panelInfo(int item) {
    const PanelParam& r = kPanelParams[item];
    ParamInfo p{};
    std::snprintf(p.symbol, kSymbolSize, "%s", r.symbol);
    std::snprintf(p.title, kSymbolSize, "%s", r.title);
    copyDescriptorText(p.name, r.name);
    copyDescriptorText(p.label, r.label);
    p.nameSource = NameSource::kFixed;
    p.control = r.control;
    p.kind = r.kind;
    p.minimum = r.minimum;
    p.maximum = r.maximum;
    p.defaultValue = r.defaultValue;
    p.labels = r.labels;
    p.labelCount = r.labelCount;
    p.reading = r.reading;
    p.editorOnly = r.editorOnly;
    p.version = r.version;
    return p;
}

ParamInfo qwertyInfo(int item) {
    const bool button = item < QwertyGroup::kKeyCount;
    // The first kKeyCount items are key buttons and the rest their assignments, in the same key
    // order: with 62 keys, item 77 is key 15, Q, giving "key_q_note" and "Key Q note".
    const int key = button ? item : item - QwertyGroup::kKeyCount;
    const KeyPlace& place = kKeyPlaces[key];
    ParamInfo p{};
    std::snprintf(p.symbol, kSymbolSize, "key_%s_%s", place.stem, button ? "button" : "note");
    std::snprintf(p.title, kSymbolSize, "Key %s %s", place.name, button ? "button" : "note");
    if (button) {
        const QwertyGroup::HomeKey home = QwertyGroup::homeKey(key);
        copyDescriptorText(p.name, home.name);
        copyDescriptorText(p.label, home.text);
        p.nameSource = NameSource::kKeyLegend;
        p.control = kKindKeyButton;
        p.kind = ValueKind::kToggle;
        p.maximum = 1.0f;
        p.editorOnly = true;
    } else {
        copyDescriptorText(p.label, kAssignmentLabel);
        // p.name stays empty here; kNoteText marks it as coming from the assignment's note text.
        p.nameSource = NameSource::kNoteText;
        p.control = kKindGuidePanel;
        p.kind = ValueKind::kInteger;
        // Runs from the lowest key-function code (-11 with the eleven rows of kKeyFunctions) up to
        // note 127, with "no note" (-1) as default.
        p.minimum = static_cast<float>(kLowestAssignment);
        p.maximum = 127.0f; // the highest note
        p.defaultValue = static_cast<float>(kAssignNone);
        p.labels = kKeyFunctionLabels.labels;
        p.labelCount = kKeyFunctionCount;
    }
    p.version = kFirstVersion;
    return p;
}

} // namespace

// Subtracts centre, scales by perUnit, truncates toward zero and adds base: with centre 0.5,
// perUnit 100 and base 0, raw 0.7599 gives 25.99 and so 25, not 26. A mirrored reading negates the
// product before truncating and subtracts the result from base.
int64_t shownValue(const Reading& reading, float raw) {
    const double v = static_cast<double>(raw) - reading.centre;
    if (reading.mirrored) {
        return reading.base - static_cast<int64_t>(truncateToInt(v * -reading.perUnit));
    }
    return reading.base + static_cast<int64_t>(truncateToInt(v * reading.perUnit));
}

ParamInfo paramInfo(int32_t index) {
    const ParamPlace place = paramPlace(index);
    ParamInfo p{};
    // kNone returns the empty info with no place; each group case records the place it came from.
    switch (place.group) {
    case GroupId::kPiano:
        p = pianoInfo(place.item);
        break;
    case GroupId::kPanel:
        p = panelInfo(place.item);
        break;
    case GroupId::kQwerty:
        p = qwertyInfo(place.item);
        break;
    case GroupId::kNone:
        return p;
    }
    p.place = place;
    return p;
}

RealView realView(const ParamInfo& p) {
    // Both ranges start as the parameter's own; only the real bounds and the flags change below.
    RealView v{nullptr, p.kind, p.minimum, p.maximum, p.minimum, p.maximum, false, nullptr};
    // A gain maps raw linearly, so the real bounds are the raw ones shifted by offset and
    // multiplied by scale: offset 1 and scale 2 turn raw 0-1 into 2-4.
    if (p.reading && p.reading->gain) {
        const Gain& g = *p.reading->gain;
        v.reading = p.reading;
        v.minimum = (static_cast<double>(p.minimum) + g.offset) * g.scale;
        v.maximum = (static_cast<double>(p.maximum) + g.offset) * g.scale;
    } else if (p.reading) {
        v.reading = p.reading;
        v.minimum = p.reading->minimum;
        v.maximum = p.reading->maximum;
        v.integer = true;
        v.unit = p.reading->unit;
    } else {
        // Without a reading, the real value is the raw one: whole unless the kind is a fraction.
        v.integer = p.kind != ValueKind::kFraction;
        // A computer key's assignment: a MIDI note, or below the notes a key function.
        if (p.labels == kKeyFunctionLabels.labels) {
            v.unit = "midiNote";
        }
    }
    return v;
}

double RealView::fromRaw(float raw) const {
    if (reading && reading->gain) {
        return (static_cast<double>(raw) + reading->gain->offset) * reading->gain->scale;
    }
    if (reading) {
        const auto shown = static_cast<double>(shownValue(*reading, raw));
        return std::fmin(std::fmax(shown, minimum), maximum);
    }
    if (kind == ValueKind::kToggle) {
        return raw >= 1.0f ? 1.0 : 0.0; // the engine truncates: only a whole 1 is on
    }
    return raw;
}

float RealView::toRaw(double real) const {
    if (std::isnan(real)) {
        real = minimum;
    }
    real = std::fmin(std::fmax(real, minimum), maximum);
    if (kind == ValueKind::kToggle) {
        return real > 0.0 ? rawMaximum : rawMinimum; // LV2: any value above zero is on
    }
    if (reading && reading->gain) {
        const Gain& g = *reading->gain;
        auto raw = static_cast<float>(std::fmin(std::fmax(real / g.scale - g.offset, rawMinimum),
                                                static_cast<double>(rawMaximum)));
        // Up to the first raw value the engine scales to `real` or above.
        for (int step = 0; step < 64 && raw < rawMaximum && fromRaw(raw) < real; ++step) {
            raw = std::nextafter(raw, rawMaximum);
        }
        return raw;
    }
    if (!reading) {
        // std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        const double whole = integer ? std::round(real) : real;
        return static_cast<float>(std::fmin(std::fmax(whole, static_cast<double>(rawMinimum)),
                                            static_cast<double>(rawMaximum)));
    }
    // The number a knob's raw value reads as rises with it, in steps of 1/perUnit: start from
    // the exact inverse and step to the nearest float that reads as the number.
    const auto target = static_cast<int64_t>(std::round(real));
    const Reading& r = *reading;
    // Inverts shownValue: with centre 0, base 0 and perUnit 100, target 29 gives 0.29, but the
    // float 0.29f lies just below it and reads 28.99..., which truncates to 28.
    const double exact = r.centre + static_cast<double>(target - r.base) / r.perUnit;
    auto raw = static_cast<float>(std::fmin(std::fmax(exact, static_cast<double>(rawMinimum)),
                                            static_cast<double>(rawMaximum)));
    // In that example one step up reaches the next float above 0.29, which reads 29 and ends the
    // walk; a raw value that reads too high steps down instead, and the raw ends stop either
    // direction.
    for (int step = 0; step < 64; ++step) {
        const int64_t shown = shownValue(r, raw);
        if (shown < target && raw < rawMaximum) {
            raw = std::nextafter(raw, rawMaximum);
        } else if (shown > target && raw > rawMinimum) {
            raw = std::nextafter(raw, rawMinimum);
        } else {
            break;
        }
    }
    return raw;
}

// Panel items take their row's default. Computer-key buttons start at 0 (up) and assignments at
// kAssignNone, -1; piano keys and indices outside any group give 0.
float paramDefault(int32_t index) {
    const ParamPlace place = paramPlace(index);
    switch (place.group) {
    case GroupId::kPanel:
        return kPanelParams[place.item].defaultValue;
    case GroupId::kQwerty:
        return place.item < QwertyGroup::kKeyCount ? 0.0f : static_cast<float>(kAssignNone);
    default:
        return 0.0f;
    }
}

} // namespace groups
