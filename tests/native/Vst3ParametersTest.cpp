// The VST3 edition's parameters against the parameter table: every row listed with its
// names, steps, default and flags; values to texts and back for every kind; the program list.
// Rows are found by symbol and walked generically, so appended parameters are covered too.
#include "vst3/Parameters.h"
#include "vst3/Vst3Strings.h"

#include "groups/NoteText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace vst3edition;
using groups::ValueKind;
using vst3::ParameterInfo;

namespace {

// Linear search of the parameter table by symbol. An unknown symbol records a non-fatal failure
// and returns -1, an index that info() refuses, so the test fails instead of reading some other
// row.
int32_t indexOf(const char* symbol) {
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        if (std::strcmp(groups::paramInfo(i).symbol, symbol) == 0) {
            return i;
        }
    }
    ADD_FAILURE() << "no parameter " << symbol;
    return -1;
}

// Converts a String128 by reading at most its 128 UTF-16 units.
std::string utf8(const vst3::char16* text) {
    char out[512];
    vst3::utf16ToUtf8(text, 128, out, sizeof out);
    return out;
}

// Every test gets Parameters built with the table defaults, plus Programs put through
// resetPrograms. Because of that, program-change texts start from the reset names.
struct Fixture : ::testing::Test {
    Fixture() { resetPrograms(programs); }

    // Normalised value to displayed text. The programs are passed along so that the program-change
    // parameter can show a program's name.
    std::string text(int32_t id, double normalized) {
        vst3::String128 t{};
        EXPECT_TRUE(parameters.toText(static_cast<vst3::ParamID>(id), normalized, programs, t));
        return utf8(t);
    }
    // Goes through toNormalized first, so cases can be written as raw values, for example 60 for a
    // note.
    std::string textOfRaw(int32_t id, double raw) {
        return text(id, parameters.toNormalized(static_cast<vst3::ParamID>(id), raw));
    }
    // The normalised value a typed text means, or -1 when it means none.
    double typed(int32_t id, const char* typedText) {
        vst3::String128 t{};
        vst3::copyToString(t, typedText);
        // Starts at -1 so that a refusal which still writes into `normalized` is caught below.
        double normalized = -1.0;
        if (!parameters.fromText(static_cast<vst3::ParamID>(id), t, programs, normalized)) {
            EXPECT_EQ(normalized, -1.0) << "a refused text changed the value";
            return -1.0;
        }
        return normalized;
    }
    double typedRaw(int32_t id, const char* typedText) {
        const double n = typed(id, typedText);
        // A refusal maps to -1000, not -1, because -1 is a real raw value for some parameters:
        // key_a_note's -1 reads "no note".
        return n < 0 ? -1000.0 : parameters.toRaw(static_cast<vst3::ParamID>(id), n);
    }

    Parameters parameters;
    Programs programs;
};

using Vst3Parameters = Fixture;

// For every table row, info(i) must report id i, the table's title, a non-empty short title and
// the root unit.
TEST_F(Vst3Parameters, EveryRowOfTheTableIsListedByItsIndexWithItsNamesStepsDefaultAndFlags) {
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        SCOPED_TRACE(groups::paramInfo(i).symbol);
        const groups::ParamInfo p = groups::paramInfo(i);
        ParameterInfo info{};
        ASSERT_TRUE(parameters.info(i, info));
        EXPECT_EQ(info.id, static_cast<vst3::ParamID>(i));
        EXPECT_EQ(utf8(info.title), p.title);
        EXPECT_FALSE(utf8(info.shortTitle).empty());
        EXPECT_EQ(info.unitId, vst3::kRootUnitId);
        // The raw span of the row. For example, left_x runs over raw 0..9, which gives 9 steps and
        // so 10 list entries.
        const int32_t steps = static_cast<int32_t>(p.maximum - p.minimum);
        // Fractions are continuous with 0 steps. A toggle has exactly 1 step whatever its range.
        // Integers and menus have one step per raw unit and at least one step.
        switch (p.kind) {
        case ValueKind::kFraction:
            EXPECT_EQ(info.stepCount, 0);
            break;
        case ValueKind::kToggle:
            EXPECT_EQ(info.stepCount, 1);
            break;
        case ValueKind::kInteger:
        case ValueKind::kMenu:
            EXPECT_EQ(info.stepCount, steps);
            EXPECT_GE(info.stepCount, 1);
            break;
        }
        if (p.kind == ValueKind::kMenu) {
            EXPECT_EQ(info.stepCount + 1, p.labelCount) << "a list shows every entry";
        }
        // The default must decode exactly to the table's default, with no rounding drift.
        EXPECT_EQ(parameters.toRaw(info.id, info.defaultNormalizedValue),
                  static_cast<double>(groups::paramDefault(i)));
        // Editor-only rows are hidden and read-only, with no automation flag. Every other row can
        // be automated, and a menu also carries the list flag.
        const int32_t expected =
            p.editorOnly ? (ParameterInfo::kIsHidden | ParameterInfo::kIsReadOnly)
                         : ParameterInfo::kCanAutomate |
                               (p.kind == ValueKind::kMenu ? ParameterInfo::kIsList : 0);
        EXPECT_EQ(info.flags, expected);
    }
}

TEST_F(Vst3Parameters, TheProgramChangeComesLastAsAListOfTheTenPrograms) {
    ParameterInfo info{};
    // The program change is the last row by index, but its id is kProgramChangeId, not that index.
    ASSERT_TRUE(parameters.info(kParameterCount - 1, info));
    EXPECT_EQ(info.id, kProgramChangeId);
    EXPECT_EQ(info.stepCount, kProgramCount - 1);
    EXPECT_EQ(info.flags & (ParameterInfo::kIsProgramChange | ParameterInfo::kIsList),
              ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
    EXPECT_EQ(info.flags & ParameterInfo::kIsHidden, 0);
    // Indices outside 0..kParameterCount-1 are refused.
    EXPECT_FALSE(parameters.info(kParameterCount, info));
    EXPECT_FALSE(parameters.info(-1, info));
    // Rows use their index as id (checked above). This puts the program change's id well above
    // every row id and below 2^31.
    EXPECT_GT(kProgramChangeId, static_cast<vst3::ParamID>(groups::kParamCount) * 100);
    EXPECT_LT(kProgramChangeId, 0x80000000u);

    // Once program 7 is named, its step shows that name. Typing it back matches regardless of case
    // ("lead"), and a name that no program has is refused.
    setProgramName(programs.programs[7], "Lead");
    // Raw 7 out of kProgramCount-1 steps. It must come back as exactly 7.
    const double seven = parameters.toNormalized(kProgramChangeId, 7);
    EXPECT_EQ(parameters.toRaw(kProgramChangeId, seven), 7.0);
    EXPECT_EQ(text(kProgramChangeId, seven), "Lead");
    EXPECT_EQ(typed(kProgramChangeId, "lead"), seven);
    EXPECT_EQ(typed(kProgramChangeId, "Nothing of that name"), -1.0);
}

// Short titles and units of the control-panel rows. An empty unit means no unit is shown.
TEST_F(Vst3Parameters, NamesAndUnitsOfTheControlPanel) {
    struct Case {
        const char* symbol;
        const char* shortTitle;
        const char* units;
    } cases[] = {
        {"velocity", "velo", ""}, {"transpose", "tran", "st"},   {"sensitivity", "sens", "%"},
        {"left_x", "leftX", ""},  {"keyboard_on", "qwe on", ""},
    };
    for (const Case& c : cases) {
        ParameterInfo info{};
        ASSERT_TRUE(parameters.info(indexOf(c.symbol), info));
        EXPECT_EQ(utf8(info.shortTitle), c.shortTitle) << c.symbol;
        EXPECT_EQ(utf8(info.units), c.units) << c.symbol;
    }
}

// Raw values as they are displayed. Transpose is stored as 0..1 and shown as signed semitones from
// -36 to +36, so 0.5 reads "+0". user_cc at 0.5 reads 63, not 64. Key notes read 60 as C3 and 0 as
// C-2, and negative raw values are special assignments named in words.
TEST_F(Vst3Parameters, ValuesReadAsPeopleReadThem) {
    const int32_t keyA = indexOf("key_a_note");
    struct Case {
        int32_t id;
        double raw;
        const char* text;
    } cases[] = {
        {indexOf("velocity"), 1.0, "127"},
        {indexOf("velocity"), 0.0, "0"},
        {indexOf("transpose"), 0.5, "+0"},
        {indexOf("transpose"), 0.0, "-36"},
        {indexOf("transpose"), 1.0, "+36"},
        {indexOf("sensitivity"), 0.0, "1"},
        {indexOf("sensitivity"), 1.0, "100"},
        {indexOf("user_cc"), 0.5, "63"},
        {indexOf("keyboard_on"), 1.0, "on"},
        {indexOf("mouse_on"), 0.0, "off"},
        {indexOf("left_y"), 1.0, "bend"},
        {indexOf("right_y"), 2.0, "mod"},
        {indexOf("right_x"), 9.0, "user"},
        {keyA, -1.0, "no note"},
        {keyA, -2.0, "sustain"},
        {keyA, -4.0, "octave up"},
        {keyA, 60.0, "C3"},
        {keyA, 0.0, "C-2"},
        {keyA, 127.0, "G8"},
        {indexOf("piano_upper_c3"), 1.0, "on"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textOfRaw(c.id, c.raw), c.text) << groups::paramInfo(c.id).symbol << " " << c.raw;
    }
    // toText refuses ids that are neither a row nor the program change: the one just past the
    // program change and the one just past the table.
    vst3::String128 t{};
    EXPECT_FALSE(parameters.toText(kProgramChangeId + 1, 0.0, programs, t));
    EXPECT_FALSE(
        parameters.toText(static_cast<vst3::ParamID>(groups::kParamCount), 0.0, programs, t));
}

TEST_F(Vst3Parameters, TypedTextsMeanTheirValuesInAnyCaseWithOrWithoutTheUnit) {
    const int32_t velocity = indexOf("velocity");
    const int32_t transpose = indexOf("transpose");
    const int32_t keyA = indexOf("key_a_note");
    const int32_t leftX = indexOf("left_x");
    const int32_t keyboard = indexOf("keyboard_on");
    // Typed text becomes a raw value and is shown again. A trailing unit and surrounding spaces
    // are accepted, and a positive value is shown with its sign.
    EXPECT_EQ(textOfRaw(transpose, typedRaw(transpose, "12 st")), "+12");
    EXPECT_EQ(textOfRaw(transpose, typedRaw(transpose, " -7 ")), "-7");
    EXPECT_EQ(textOfRaw(indexOf("sensitivity"), typedRaw(indexOf("sensitivity"), "75%")), "75");
    // 500 is above velocity's top of 127 and is clamped there, not refused.
    EXPECT_EQ(textOfRaw(velocity, typedRaw(velocity, "500")), "127") << "clamped to the range";
    // Notes are read in any case and with flats. Db-2 is one semitone above C-2 (raw 0), so it
    // gives raw 1. A bare number is taken as the raw note.
    EXPECT_EQ(typedRaw(keyA, "c3"), 60.0);
    EXPECT_EQ(typedRaw(keyA, "Db-2"), 1.0);
    EXPECT_EQ(typedRaw(keyA, "SUSTAIN"), -2.0);
    EXPECT_EQ(typedRaw(keyA, "64"), 64.0);
    // A number below the range is clamped to the lowest assignment.
    EXPECT_EQ(typedRaw(keyA, "-300"), static_cast<double>(groups::kLowestAssignment));
    // A menu entry can be typed as its label or as its index. A toggle accepts its word in any
    // case, or 1.
    EXPECT_EQ(typedRaw(leftX, "Pan"), 7.0);
    EXPECT_EQ(typedRaw(leftX, "3"), 3.0);
    EXPECT_EQ(typedRaw(keyboard, "OFF"), 0.0);
    EXPECT_EQ(typedRaw(keyboard, "1"), 1.0);
    // An empty text, an unknown word, a wrong unit, a note letter outside A..G and a number that
    // overflows a double are all refused, for a knob, a note and a toggle alike.
    for (const char* nonsense : {"", "loud", "12 dB", "H3", "1e999"}) {
        EXPECT_EQ(typed(velocity, nonsense), -1.0) << nonsense;
        EXPECT_EQ(typed(keyA, nonsense), -1.0) << nonsense;
        EXPECT_EQ(typed(keyboard, nonsense), -1.0) << nonsense;
    }
    vst3::String128 t{};
    double n = -1.0;
    // A null text is refused, and so is an unknown id even when the text is valid.
    EXPECT_FALSE(parameters.fromText(velocity, nullptr, programs, n));
    EXPECT_FALSE(parameters.fromText(kProgramChangeId + 1, t, programs, n));
}

// Every value a discrete parameter can take, and every number a knob can read, survives
// text -> value -> text: what a host shows and what it converts back agree.
TEST_F(Vst3Parameters, EveryTextConvertsBackToItsValue) {
    // Rows with a reading have every integer in the reading's range typed, shown and typed again.
    // Other discrete rows are walked step by step. Continuous rows without a reading are skipped.
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        const groups::ParamInfo p = groups::paramInfo(i);
        SCOPED_TRACE(p.symbol);
        ParameterInfo info{};
        ASSERT_TRUE(parameters.info(i, info));
        if (p.reading) {
            for (int64_t n = p.reading->minimum; n <= p.reading->maximum; ++n) {
                char number[24];
                std::snprintf(number, sizeof number, "%lld", static_cast<long long>(n));
                const double normalized = typed(i, number);
                ASSERT_GE(normalized, 0.0) << number;
                const std::string shown = text(i, normalized);
                // std::stoll must read the whole number from the start of the shown text, so a
                // form like "+12" passes while a unit placed first would not.
                ASSERT_EQ(std::stoll(shown), n) << shown;
                ASSERT_EQ(typed(i, shown.c_str()), normalized) << shown;
            }
        } else if (info.stepCount > 0) {
            for (int32_t s = 0; s <= info.stepCount; ++s) {
                // For example, with 9 steps, s = 3 gives 1/3. toNormalized(toRaw(1/3)) must give
                // exactly 1/3, not merely something close.
                const double normalized = static_cast<double>(s) / info.stepCount;
                ASSERT_EQ(parameters.toNormalized(info.id, parameters.toRaw(info.id, normalized)),
                          normalized);
                const std::string shown = text(i, normalized);
                ASSERT_EQ(typed(i, shown.c_str()), normalized) << shown;
            }
        }
    }
}

TEST_F(Vst3Parameters, NormalisedValuesStepAsHostsStepThem) {
    const auto keyA = static_cast<vst3::ParamID>(indexOf("key_a_note"));
    const auto menu = static_cast<vst3::ParamID>(indexOf("left_x"));
    const auto toggle = static_cast<vst3::ParamID>(indexOf("keyboard_on"));
    const auto knob = static_cast<vst3::ParamID>(indexOf("velocity"));
    EXPECT_EQ(parameters.toRaw(keyA, 0.0), static_cast<double>(groups::kLowestAssignment));
    EXPECT_EQ(parameters.toRaw(keyA, 1.0), 127.0);
    // Steps round to the nearest raw value. For left_x, 0.0999 × 9 ≈ 0.899 rounds to 0 and 0.1001
    // × 9 ≈ 0.901 rounds to 1. For a toggle, 0.5 rounds up to on.
    EXPECT_EQ(parameters.toRaw(menu, 0.0999), 0.0);
    EXPECT_EQ(parameters.toRaw(menu, 0.1001), 1.0);
    EXPECT_EQ(parameters.toRaw(toggle, 0.49), 0.0);
    EXPECT_EQ(parameters.toRaw(toggle, 0.5), 1.0);
    // NaN decodes to the minimum. Normalised 7.0 clamps to the top (9). Raw 42 clamps to
    // normalised 1, and raw -3 to 0.
    EXPECT_EQ(parameters.toRaw(menu, std::nan("")), 0.0);
    EXPECT_EQ(parameters.toRaw(menu, 7.0), 9.0);
    EXPECT_EQ(parameters.toNormalized(menu, 42.0), 1.0);
    EXPECT_EQ(parameters.toNormalized(toggle, -3.0), 0.0);
    const float raw = 0.3f;
    // A continuous knob round-trips exactly once the value is narrowed back to float.
    EXPECT_EQ(static_cast<float>(parameters.toRaw(knob, parameters.toNormalized(knob, raw))), raw);
}

TEST_F(Vst3Parameters, DefaultsCanComeFromTheInstancesFirstProgram) {
    float defaults[groups::kParamCount];
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        defaults[i] = groups::paramDefault(i);
    }
    const int32_t keyA = indexOf("key_a_note");
    defaults[keyA] = 60.0f;
    // Parameters built from a value array take their defaults from it, so a default different from
    // the table's, here note 60, is what info reports.
    const Parameters fromProgram(defaults);
    ParameterInfo info{};
    ASSERT_TRUE(fromProgram.info(keyA, info));
    EXPECT_EQ(fromProgram.toRaw(info.id, info.defaultNormalizedValue), 60.0);
}

TEST(Vst3Programs, TheRootUnitHoldsTheListOfTenNamedPrograms) {
    vst3::UnitInfo unit{};
    // There is exactly one unit, the root, with no parent, and it holds the program list.
    ASSERT_TRUE(unitInfo(0, unit));
    EXPECT_EQ(unit.id, vst3::kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, vst3::kNoParentUnitId);
    EXPECT_EQ(unit.programListId, kProgramListId);
    EXPECT_FALSE(unitInfo(1, unit));

    vst3::ProgramListInfo list{};
    ASSERT_TRUE(programListInfo(0, list));
    EXPECT_EQ(list.id, kProgramListId);
    EXPECT_EQ(list.programCount, kProgramCount);
    EXPECT_FALSE(programListInfo(1, list));

    Programs programs;
    resetPrograms(programs);
    setProgramName(programs.programs[0], "Single manual");
    // The name is longer than the storage. "Twenty-two characters!" takes 22 bytes, and the
    // two-byte é would make 24, so the é is dropped rather than cut.
    setProgramName(programs.programs[9], "Twenty-two characters!\u00e9 and more");
    vst3::String128 name{};
    ASSERT_EQ(programName(programs, kProgramListId, 0, name), vst3::kResultOk);
    EXPECT_EQ(utf8(name), "Single manual");
    ASSERT_EQ(programName(programs, kProgramListId, 5, name), vst3::kResultOk);
    // A program that was never named keeps the name resetPrograms gave it.
    EXPECT_EQ(utf8(name), "unused");
    ASSERT_EQ(programName(programs, kProgramListId, 9, name), vst3::kResultOk);
    EXPECT_EQ(utf8(name), "Twenty-two characters!"); // 23 bytes at most, no character split
    // A name filled to its last byte by whoever wrote it is read as its first 23.
    std::memset(programs.programs[4].name, 'x', kProgramNameSize);
    ASSERT_EQ(programName(programs, kProgramListId, 4, name), vst3::kResultOk);
    EXPECT_EQ(utf8(name), std::string(kProgramNameSize - 1, 'x'));
    // A program index past the list is refused, and so is an unknown list id.
    EXPECT_EQ(programName(programs, kProgramListId, 10, name), vst3::kInvalidArgument);
    EXPECT_EQ(programName(programs, kProgramListId + 1, 0, name), vst3::kInvalidArgument);
}

} // namespace
