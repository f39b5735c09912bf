// The VST3 binary interface, part three: the edit controller with its parameters, programs
// and units, the host's handler for edits, messages between a split component and
// controller, and the host application. See Vst3Base.h for the rules these declarations
// follow.
#pragma once

#include "Vst3Processing.h"

namespace vst3 {

using UnitID = int32_t;        // a unit (a group of parameters, with its programs)
using ProgramListID = int32_t; // a program list
using KnobMode = int32_t;      // KnobModes

constexpr UnitID kRootUnitId = 0;              // the unit every plug-in has
constexpr UnitID kNoParentUnitId = -1;         // UnitInfo::parentUnitId of the root unit
constexpr ProgramListID kNoProgramListId = -1; // a unit without programs

// One parameter as the host lists it.
struct ParameterInfo {
    enum ParameterFlags : int32_t {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,      // the host may record and play it back
        kIsReadOnly = 1 << 1,       // the host may show it but not change it
        kIsWrapAround = 1 << 2,     // a knob that wraps from its end to its start
        kIsList = 1 << 3,           // a menu: the host shows a list of its entries
        kIsHidden = 1 << 4,         // not shown in the host's generic editor
        kIsProgramChange = 1 << 15, // the parameter that switches the unit's program
        kIsBypass = 1 << 16,        // the plug-in's bypass
    };
    ParamID id;
    String128 title;      // the name a person reads, "Velocity"
    String128 shortTitle; // a shorter one, "Vel"
    String128 units;      // the unit after the value, "ms"
    int32_t stepCount;    // 0: continuous; n: n + 1 discrete values
    ParamValue defaultNormalizedValue;
    UnitID unitId; // the unit it belongs to, kRootUnitId
    int32_t flags; // ParameterFlags
};

// Bits of IComponentHandler::restartComponent's argument.
enum RestartFlags : int32_t {
    kReloadComponent = 1 << 0,         // the host must reload the whole component
    kIoChanged = 1 << 1,               // buses or their arrangements changed
    kParamValuesChanged = 1 << 2,      // several values changed: read them all again
    kLatencyChanged = 1 << 3,          // getLatencySamples answers otherwise
    kParamTitlesChanged = 1 << 4,      // names, units or ranges changed
    kMidiCCAssignmentChanged = 1 << 5, // the MIDI controller mapping changed
};

// The host's side of the controller: edits made in the plug-in's editor, and restarts.
class IComponentHandler : public FUnknown {
public:
    virtual tresult VST3CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3CALL endEdit(ParamID id) = 0;
    virtual tresult VST3CALL restartComponent(int32_t flags) = 0;
    static constexpr Uid iid = platformUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

class IPlugView;

// The part of the plug-in that the host's UI thread speaks to: parameters, their texts,
// the controller's state and the editor.
class IEditController : public IPluginBase {
public:
    virtual tresult VST3CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3CALL setState(IBStream* state) = 0;
    virtual tresult VST3CALL getState(IBStream* state) = 0;
    virtual int32_t VST3CALL getParameterCount() = 0;
    virtual tresult VST3CALL getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult VST3CALL getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                   String128 string) = 0;
    virtual tresult VST3CALL getParamValueByString(ParamID id, TChar* string,
                                                   ParamValue& valueNormalized) = 0;
    virtual ParamValue VST3CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3CALL getParamNormalized(ParamID id) = 0;
    virtual tresult VST3CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3CALL setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3CALL createView(FIDString name) = 0;
    static constexpr Uid iid = platformUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

// The view name createView is asked for.
constexpr const char* kEditor = "editor";

enum KnobModes : int32_t {
    kCircularMode = 0,        // a knob follows the mouse around its circle
    kRelativCircularMode = 1, // around its circle, relative to where the drag began
    kLinearMode = 2,          // a knob follows vertical mouse movement
};

// The host's knob mode and help and about boxes.
class IEditController2 : public FUnknown {
public:
    virtual tresult VST3CALL setKnobMode(KnobMode mode) = 0;
    virtual tresult VST3CALL openHelp(TBool onlyCheck) = 0;
    virtual tresult VST3CALL openAboutBox(TBool onlyCheck) = 0;
    static constexpr Uid iid = platformUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

// A unit: a group of parameters with its own program list.
struct UnitInfo {
    UnitID id;                   // kRootUnitId for the root
    UnitID parentUnitId;         // kNoParentUnitId for the root
    String128 name;              // the name a host shows
    ProgramListID programListId; // its programs, or kNoProgramListId
};

// A list of programs, as the host lists it.
struct ProgramListInfo {
    ProgramListID id;
    String128 name;       // the list's name
    int32_t programCount; // programs in the list
};

// The controller's units and program lists, through which a host shows and switches
// programs.
class IUnitInfo : public FUnknown {
public:
    virtual int32_t VST3CALL getUnitCount() = 0;
    virtual tresult VST3CALL getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t VST3CALL getProgramListCount() = 0;
    virtual tresult VST3CALL getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult VST3CALL getProgramName(ProgramListID listId, int32_t programIndex,
                                            String128 name) = 0;
    virtual tresult VST3CALL getProgramInfo(ProgramListID listId, int32_t programIndex,
                                            CString attributeId, String128 attributeValue) = 0;
    virtual tresult VST3CALL hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult VST3CALL getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                                 int16_t midiPitch, String128 name) = 0;
    virtual UnitID VST3CALL getSelectedUnit() = 0;
    virtual tresult VST3CALL selectUnit(UnitID unitId) = 0;
    virtual tresult VST3CALL getUnitByBus(MediaType type, BusDirection direction, int32_t busIndex,
                                          int32_t channel, UnitID& unitId) = 0;
    virtual tresult VST3CALL setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                                IBStream* data) = 0;
    static constexpr Uid iid = platformUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

// Named values of a message.
class IAttributeList : public FUnknown {
public:
    using AttrID = const char*;
    virtual tresult VST3CALL setInt(AttrID id, int64_t value) = 0;
    virtual tresult VST3CALL getInt(AttrID id, int64_t& value) = 0;
    virtual tresult VST3CALL setFloat(AttrID id, double value) = 0;
    virtual tresult VST3CALL getFloat(AttrID id, double& value) = 0;
    virtual tresult VST3CALL setString(AttrID id, const TChar* string) = 0;
    virtual tresult VST3CALL getString(AttrID id, TChar* string, uint32_t sizeInBytes) = 0;
    virtual tresult VST3CALL setBinary(AttrID id, const void* data, uint32_t sizeInBytes) = 0;
    virtual tresult VST3CALL getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) = 0;
    static constexpr Uid iid = platformUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

// A message between a component and its controller, created by the host.
class IMessage : public FUnknown {
public:
    virtual FIDString VST3CALL getMessageID() = 0;
    virtual void VST3CALL setMessageID(FIDString id) = 0;
    virtual IAttributeList* VST3CALL getAttributes() = 0;
    static constexpr Uid iid = platformUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

// The link between a split component and controller (or the host's proxy between them).
class IConnectionPoint : public FUnknown {
public:
    virtual tresult VST3CALL connect(IConnectionPoint* other) = 0;
    virtual tresult VST3CALL disconnect(IConnectionPoint* other) = 0;
    virtual tresult VST3CALL notify(IMessage* message) = 0;
    static constexpr Uid iid = platformUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

// The host as the context of initialize: its name, and objects it creates (messages).
class IHostApplication : public FUnknown {
public:
    virtual tresult VST3CALL getName(String128 name) = 0;
    virtual tresult VST3CALL createInstance(TUID cid, TUID iid, void** object) = 0;
    static constexpr Uid iid = platformUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
                  offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(ParameterInfo, flags) == 788,
              "ParameterInfo layout");
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, programListId) == 264,
              "UnitInfo layout");
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260,
              "ProgramListInfo layout");

} // namespace vst3
