/*
 * Translates between the core's parameter table and its VST3 form: each table row becomes a
 * parameter whose ID is its index, plus one program-change parameter under kProgramChangeId.
 * Parameters holds a default and a Range per row, computed once in the constructor. toNormalized
 * and toRaw map values through those ranges, while toText and fromText turn values into host text
 * and back, using the row's labels, its reading, its kind or the program names. The free functions
 * unitInfo, programListInfo and programName describe the single root unit and its program list.
 */
#include "vst3/Parameters.h"

#include "groups/NoteText.h"
#include "vst3/Vst3Strings.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vst3edition {

using groups::ValueKind;
using vst3::ParameterInfo;

namespace {

constexpr int kTextSize = 128;

using Range = Parameters::Range;

// Every kind except kFraction is discrete, with one step per whole unit: a row from 0 to 127 gets
// 127 steps, while a fraction gets 0, meaning continuous.
Range rowRange(const groups::ParamInfo& p) {
    const double span = static_cast<double>(p.maximum) - p.minimum;
    const bool discrete = p.kind != ValueKind::kFraction;
    return {p.minimum, p.maximum, discrete ? static_cast<int32_t>(std::lround(span)) : 0};
}

// The program-change range: one step per program, the raw value being the program number.
constexpr Range kProgramRange{0.0, kProgramCount - 1.0, kProgramCount - 1};

double clampTo(double v, double low, double high) {
    // v == v is false only for NaN, which is mapped to the low end rather than passed on.
    if (!(v == v)) {
        return low;
    }
    return v < low ? low : (v > high ? high : v);
}

double normalizedOf(const Range& r, double raw) {
    const double v = clampTo(raw, r.minimum, r.maximum);
    // An empty or inverted range has nothing to normalize; answering 0 also avoids a division by
    // zero.
    if (r.maximum <= r.minimum) {
        return 0.0;
    }
    if (r.stepCount > 0) {
        // Stepped values are rounded to a whole step: with minimum 0 and 4 steps, raw 3 gives
        // 0.75.
        return std::round(v - r.minimum) / r.stepCount;
    }
    return (v - r.minimum) / (r.maximum - r.minimum);
}

double rawOf(const Range& r, double normalized) {
    const double v = clampTo(normalized, 0.0, 1.0);
    if (r.stepCount > 0) {
        // The unit interval is cut into stepCount + 1 equal bins: with 4 steps, 0.75 gives
        // floor(3.75) = 3, and 1.0 gives 5, which is clamped back to the last step, 4.
        const double step = std::floor(v * (r.stepCount + 1));
        return r.minimum + (step > r.stepCount ? r.stepCount : step);
    }
    // In float, as the core holds it: a value written from a raw float comes back exact.
    return static_cast<float>(r.minimum + v * (r.maximum - r.minimum));
}

// The unit a host shows after a knob's number.
const char* unitText(const char* unit) {
    // Maps the core's unit names to short display texts; other units pass through unchanged, and
    // null reads as empty.
    if (!unit) {
        return "";
    }
    if (std::strcmp(unit, "pc") == 0) {
        return "%";
    }
    if (std::strcmp(unit, "semitone12TET") == 0) {
        return "st";
    }
    return unit;
}

// The raw value that reads as the whole number `n` (clamped to the reading's range): the
// arithmetic inverse, moved by the few float steps that rounding may have cost.
float rawReading(const groups::Reading& r, int64_t n) {
    n = n < r.minimum ? r.minimum : (n > r.maximum ? r.maximum : n);
    float raw = static_cast<float>(
        clampTo(r.centre + static_cast<double>(n - r.base) / r.perUnit, 0.0, 1.0));
    // shownValue may read the estimate as a neighbour of n, so the raw value is nudged one float
    // step at a time: up while it reads below n, then down while it reads above, at most 16 steps
    // each way and never past 0 or 1.
    for (int i = 0; i < 16 && groups::shownValue(r, raw) < n && raw < 1.0f; ++i) {
        raw = std::nextafter(raw, 2.0f);
    }
    for (int i = 0; i < 16 && groups::shownValue(r, raw) > n && raw > 0.0f; ++i) {
        raw = std::nextafter(raw, -1.0f);
    }
    return raw;
}

bool isKeyNote(const groups::ParamInfo& p) {
    // A key-note parameter is recognised by sharing the key-function label table, compared by
    // pointer rather than by content.
    return p.labels == groups::kKeyFunctionLabels.labels;
}

const groups::ValueLabel* labelOf(const groups::ParamInfo& p, double raw) {
    for (int32_t i = 0; i < p.labelCount; ++i) {
        // Exact comparison, so a label matches only a raw value equal to its own.
        if (p.labels[i].value == raw) {
            return &p.labels[i];
        }
    }
    return nullptr;
}

void writeText(const groups::ParamInfo& p, double raw, char* text) {
    // The order decides which form wins: a label, then the reading's whole number (signed when the
    // reading can go negative, e.g. +3), then on or off, a note name, three decimals for a
    // fraction, and otherwise the rounded whole number.
    if (const groups::ValueLabel* label = labelOf(p, raw)) {
        std::snprintf(text, kTextSize, "%s", label->text);
    } else if (p.reading) {
        const int64_t n = groups::shownValue(*p.reading, static_cast<float>(raw));
        std::snprintf(text, kTextSize, p.reading->minimum < 0 ? "%+lld" : "%lld",
                      static_cast<long long>(n));
    } else if (p.kind == ValueKind::kToggle) {
        std::snprintf(text, kTextSize, "%s", raw >= 0.5 ? "on" : "off");
    } else if (isKeyNote(p)) {
        groups::noteText(static_cast<int>(raw), text);
    } else if (p.kind == ValueKind::kFraction) {
        std::snprintf(text, kTextSize, "%.3f", raw);
    } else {
        std::snprintf(text, kTextSize, "%lld", static_cast<long long>(std::llround(raw)));
    }
}

bool sameText(const char* a, const char* b) {
    // Compares whole strings, ignoring ASCII case: both must end together, so a prefix does not
    // match.
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

// A whole number, optionally signed, optionally followed by `unit`; nothing else.
bool parseWhole(const char* text, const char* unit, int64_t& n) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // Text without digits is refused. Spaces between the number and the unit are allowed, so with
    // unit st the texts -3 st, -3st and -3 all read as -3, while an empty unit accepts only the
    // bare number.
    if (end == text) {
        return false;
    }
    while (*end == ' ') {
        ++end;
    }
    if (*end != '\0' && !sameText(end, unit)) {
        return false;
    }
    n = v;
    return true;
}

bool parseNumber(const char* text, double& v) {
    char* end = nullptr;
    v = std::strtod(text, &end);
    // Trailing spaces are skipped; anything else after the number, or an infinite or NaN result,
    // makes the text invalid.
    while (end != text && *end == ' ') {
        ++end;
    }
    return end != text && *end == '\0' && std::isfinite(v);
}

// The raw value `text` means for parameter `p`; false for none.
bool readText(const groups::ParamInfo& p, const char* text, double& raw) {
    // Labels are tried first, so a label's text wins over a number that would also parse.
    for (int32_t i = 0; i < p.labelCount; ++i) {
        if (sameText(text, p.labels[i].text)) {
            raw = p.labels[i].value;
            return true;
        }
    }
    int64_t n = 0;
    if (p.reading) {
        if (!parseWhole(text, unitText(p.reading->unit), n)) {
            return false;
        }
        raw = rawReading(*p.reading, n);
        return true;
    }
    if (p.kind == ValueKind::kToggle) {
        if (sameText(text, "on") || sameText(text, "1")) {
            raw = 1.0;
        } else if (sameText(text, "off") || sameText(text, "0")) {
            raw = 0.0;
        } else {
            return false;
        }
        return true;
    }
    if (isKeyNote(p)) {
        // Note names are tried for all 128 MIDI notes; a text that matches none still falls
        // through to plain number parsing.
        for (int note = 0; note <= 127; ++note) {
            char name[groups::kNoteTextSize];
            groups::noteText(note, name);
            if (sameText(text, name)) {
                raw = note;
                return true;
            }
        }
    }
    double v = 0.0;
    if (!parseNumber(text, v)) {
        return false;
    }
    // Discrete kinds take the nearest whole number, so 2.6 becomes 3, which is then clamped into
    // the row's range.
    if (p.kind != ValueKind::kFraction) {
        v = std::round(v);
    }
    raw = clampTo(v, p.minimum, p.maximum);
    return true;
}

// `text` without the spaces around it, in UTF-8.
void trimmedUtf8(const vst3::char16* text, char* out) {
    // One UTF-16 unit becomes at most 3 UTF-8 bytes, so three bytes per unit hold the whole
    // conversion; the caller's `out` must be at least that large.
    char raw[kTextSize * 3];
    vst3::utf16ToUtf8(text, kTextSize, raw, sizeof raw);
    const char* start = raw;
    // Only ASCII spaces are trimmed, at both ends.
    while (*start == ' ') {
        ++start;
    }
    size_t length = std::strlen(start);
    while (length > 0 && start[length - 1] == ' ') {
        --length;
    }
    length = length < kTextSize * 3 - 1 ? length : kTextSize * 3 - 1;
    std::memcpy(out, start, length);
    out[length] = '\0';
}

bool tableId(vst3::ParamID id) {
    // ParamID is unsigned, so this single comparison accepts every table index and rejects every
    // other ID.
    return id < static_cast<vst3::ParamID>(groups::kParamCount);
}

} // namespace

Parameters::Parameters(const float* given) {
    // When `given` is passed, it must hold kParamCount values, one per row; without it, each row's
    // own default is used.
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        defaults[i] = given ? given[i] : groups::paramDefault(i);
        ranges[i] = rowRange(groups::paramInfo(i));
    }
}

const Parameters::Range& Parameters::rangeOf(vst3::ParamID id) const {
    // Callers must have checked known(id) first, because any other ID indexes `ranges` directly.
    return id == kProgramChangeId ? kProgramRange : ranges[id];
}

bool Parameters::known(vst3::ParamID id) const {
    return tableId(id) || id == kProgramChangeId;
}

bool Parameters::info(int32_t index, ParameterInfo& info) const {
    if (index < 0 || index >= kParameterCount) {
        return false;
    }
    info = ParameterInfo{};
    info.unitId = vst3::kRootUnitId;
    // The index after the last table row stands for the program-change parameter, whose ID is
    // kProgramChangeId rather than its index.
    if (index == groups::kParamCount) {
        info.id = kProgramChangeId;
        vst3::copyToString(info.title, "Program");
        vst3::copyToString(info.shortTitle, "Prg");
        info.stepCount = kProgramCount - 1;
        info.defaultNormalizedValue = 0.0;
        info.flags =
            ParameterInfo::kCanAutomate | ParameterInfo::kIsList | ParameterInfo::kIsProgramChange;
        return true;
    }
    const groups::ParamInfo p = groups::paramInfo(index);
    const Range& r = ranges[index];
    info.id = static_cast<vst3::ParamID>(index);
    vst3::copyToString(info.title, p.title);
    // The short title falls back to the full title when the row has no name.
    vst3::copyToString(info.shortTitle, p.name[0] != '\0' ? p.name : p.title);
    vst3::copyToString(info.units, p.reading ? unitText(p.reading->unit) : "");
    info.stepCount = r.stepCount;
    // Defaults are stored raw, so the host's default is normalized through the row's range.
    info.defaultNormalizedValue = normalizedOf(r, defaults[index]);
    if (p.editorOnly) {
        // It only mirrors the editor: the host neither records it nor shows it.
        info.flags = ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly;
    } else {
        info.flags = ParameterInfo::kCanAutomate;
        if (p.kind == ValueKind::kMenu) {
            info.flags |= ParameterInfo::kIsList;
        }
    }
    return true;
}

double Parameters::toNormalized(vst3::ParamID id, double raw) const {
    return known(id) ? normalizedOf(rangeOf(id), raw) : 0.0;
}

double Parameters::toRaw(vst3::ParamID id, double normalized) const {
    return known(id) ? rawOf(rangeOf(id), normalized) : 0.0;
}

bool Parameters::toText(vst3::ParamID id, double normalized, const Programs& programs,
                        vst3::String128 text) const {
    char utf8[kTextSize];
    if (id == kProgramChangeId) {
        // The normalized value becomes a program number through the same bins rawOf uses, and that
        // program's name is shown.
        const auto n = static_cast<int32_t>(rawOf(kProgramRange, normalized));
        std::snprintf(utf8, sizeof utf8, "%.*s", kProgramNameSize - 1, programs.programs[n].name);
    } else if (tableId(id)) {
        const groups::ParamInfo p = groups::paramInfo(static_cast<int32_t>(id));
        writeText(p, rawOf(ranges[id], normalized), utf8);
    } else {
        return false;
    }
    // The UTF-8 text is written as UTF-16 into the host's 128-unit string.
    vst3::utf8ToUtf16(utf8, text, kTextSize);
    return true;
}

bool Parameters::fromText(vst3::ParamID id, const vst3::char16* text, const Programs& programs,
                          double& normalized) const {
    if (!text) {
        return false;
    }
    char utf8[kTextSize * 3];
    trimmedUtf8(text, utf8);
    if (id == kProgramChangeId) {
        // Program names are matched ignoring case, each cut to kProgramNameSize - 1 bytes as
        // stored; the first match wins, so a duplicate name selects the lowest-numbered program.
        for (int32_t n = 0; n < kProgramCount; ++n) {
            char stored[kProgramNameSize];
            std::snprintf(stored, sizeof stored, "%.*s", kProgramNameSize - 1,
                          programs.programs[n].name);
            if (sameText(utf8, stored)) {
                normalized = normalizedOf(kProgramRange, n);
                return true;
            }
        }
        return false;
    }
    if (!tableId(id)) {
        return false;
    }
    const groups::ParamInfo p = groups::paramInfo(static_cast<int32_t>(id));
    double raw = 0.0;
    if (!readText(p, utf8, raw)) {
        return false;
    }
    // A table value found from text is normalized through its row's range, the inverse of the
    // rawOf step in toText.
    normalized = normalizedOf(ranges[id], raw);
    return true;
}

bool unitInfo(int32_t index, vst3::UnitInfo& info) {
    // Only one unit exists, the root, and it carries the one program list.
    if (index != 0) {
        return false;
    }
    info = vst3::UnitInfo{};
    info.id = vst3::kRootUnitId;
    info.parentUnitId = vst3::kNoParentUnitId;
    vst3::copyToString(info.name, "Root");
    info.programListId = kProgramListId;
    return true;
}

bool programListInfo(int32_t index, vst3::ProgramListInfo& info) {
    if (index != 0) {
        return false;
    }
    info = vst3::ProgramListInfo{};
    info.id = kProgramListId;
    vst3::copyToString(info.name, "Programs");
    info.programCount = kProgramCount;
    return true;
}

vst3::tresult programName(const Programs& programs, vst3::ProgramListID list, int32_t index,
                          vst3::String128 name) {
    // Refuses any other list, an index outside the programs or a null buffer before any program is
    // read.
    if (list != kProgramListId || index < 0 || index >= kProgramCount || !name) {
        return vst3::kInvalidArgument;
    }
    // A name is at most 23 bytes, terminated or not.
    char stored[kProgramNameSize];
    std::snprintf(stored, sizeof stored, "%.*s", kProgramNameSize - 1,
                  programs.programs[index].name);
    vst3::utf8ToUtf16(stored, name, kTextSize);
    return vst3::kResultOk;
}

} // namespace vst3edition
