// The VST3 edition's parameters, read from the one parameter table (groups/ParamTable.h):
// what a host lists (ParameterInfo), the conversions between the host's normalised values and
// the raw values the core, the programs and the states hold, and each value's text in both
// directions. One parameter per row of the table, its ID its index (so an appended row is the
// next ID and no ID ever moves), and after them the program-change parameter, whose ID stands
// far beyond any index the table will reach.
//
// Normalised values: a knob's raw value is its fraction of the range; a switch, a whole
// number or a menu is discrete, with stepCount = maximum - minimum and the host's value v
// meaning minimum + min(stepCount, floor(v x (stepCount + 1))), as VST3 hosts step them.
//
// Threads: reads of constants and of the defaults given at construction; no allocation.
// The controller calls it on the host's UI thread; the processor may convert values with it
// on the audio thread.
#pragma once

#include "vst3/Programs.h"
#include "vst3/Vst3Controller.h"

#include <cstdint>

namespace vst3edition {

// The program-change parameter's ID: beyond every table index, below the IDs hosts reserve.
constexpr vst3::ParamID kProgramChangeId = 0x00100000;
// The program list that the root unit holds.
constexpr vst3::ProgramListID kProgramListId = 1;
// Every parameter a host sees: the table's and the program change.
constexpr int32_t kParameterCount = groups::kParamCount + 1;

class Parameters {
public:
    // `defaults`: a new instance's raw value of every parameter of the table (its first
    // program); null takes a new program's defaults from the table.
    explicit Parameters(const float* defaults = nullptr);

    // The parameter at `index` (0 to kParameterCount - 1); false out of range.
    bool info(int32_t index, vst3::ParameterInfo& info) const;
    bool known(vst3::ParamID id) const;

    // Normalised value <-> raw value (the program change: <-> program number). Out-of-range
    // and NaN inputs give the nearest end of the range (NaN: the minimum).
    double toNormalized(vst3::ParamID id, double raw) const;
    double toRaw(vst3::ParamID id, double normalized) const;

    // The value as a person reads it: a knob's number (its unit is in ParameterInfo::units),
    // "on"/"off", a menu entry, a key's note or function, a program's name. False for an
    // unknown ID.
    bool toText(vst3::ParamID id, double normalized, const Programs& programs,
                vst3::String128 text) const;
    // The normalised value a typed text means: the texts toText writes, in any case, and for
    // numbers, optionally followed by the unit. False (and `normalized` untouched) when the
    // text means no value of the parameter.
    bool fromText(vst3::ParamID id, const vst3::char16* text, const Programs& programs,
                  double& normalized) const;

    // A parameter's range: its raw values' ends and, for discrete ones, the steps between.
    struct Range {
        double minimum;
        double maximum;
        int32_t stepCount; // 0: continuous
    };

private:
    float defaults[groups::kParamCount];
    Range ranges[groups::kParamCount]; // read once, so that conversions build no rows
    const Range& rangeOf(vst3::ParamID id) const;
};

// The root unit's and the program list's descriptions, for IUnitInfo.
bool unitInfo(int32_t index, vst3::UnitInfo& info);
bool programListInfo(int32_t index, vst3::ProgramListInfo& info);
// A program's name in the list; kInvalidArgument for another list or an index out of range.
vst3::tresult programName(const Programs& programs, vst3::ProgramListID list, int32_t index,
                          vst3::String128 name);

} // namespace vst3edition
