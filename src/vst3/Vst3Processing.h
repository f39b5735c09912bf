// The VST3 binary interface, part two: the processor component, its buses, the process call
// and the events and parameter changes that travel with it. See Vst3Base.h for the rules
// these declarations follow.
#pragma once

#include "Vst3Base.h"

namespace vst3 {

using ParamID = uint32_t;              // a parameter's identifier
using ParamValue = double;             // a parameter's value, normalized to [0, 1]
using Sample32 = float;                // an audio sample in 32-bit processing
using Sample64 = double;               // an audio sample in 64-bit processing
using SampleRate = double;             // frames per second
using TQuarterNotes = double;          // a musical position in quarter notes
using SpeakerArrangement = uint64_t;   // a bus's channels, one bit per speaker
using MediaType = int32_t;             // MediaTypes
using BusDirection = int32_t;          // BusDirections
using BusType = int32_t;               // BusTypes
using IoMode = int32_t;                // IoModes
using NoteExpressionTypeID = uint32_t; // a note expression's kind

enum MediaTypes : int32_t {
    kAudio = 0, // audio buses
    kEvent = 1, // event buses (notes and controllers)
};

enum BusDirections : int32_t {
    kInput = 0,  // buses into the plug-in
    kOutput = 1, // buses out of the plug-in
};

enum BusTypes : int32_t {
    kMain = 0, // a main bus
    kAux = 1,  // an auxiliary (side-chain) bus
};

enum IoModes : int32_t {
    kSimple = 0,            // one bus, routed by the host
    kAdvanced = 1,          // several buses
    kOfflineProcessing = 2, // rendered offline
};

enum ProcessModes : int32_t {
    kRealtime = 0, // live, under a deadline
    kPrefetch = 1, // ahead of time, still in order
    kOffline = 2,  // rendering, no deadline
};

enum SymbolicSampleSizes : int32_t {
    kSample32 = 0, // float samples
    kSample64 = 1, // double samples
};

// Speakers and arrangements of SpeakerArrangement.
constexpr SpeakerArrangement kSpeakerL = 1ull << 0;              // left
constexpr SpeakerArrangement kSpeakerR = 1ull << 1;              // right
constexpr SpeakerArrangement kSpeakerM = 1ull << 19;             // mono
constexpr SpeakerArrangement kArrEmpty = 0;                      // no channels
constexpr SpeakerArrangement kArrMono = kSpeakerM;               // one channel
constexpr SpeakerArrangement kArrStereo = kSpeakerL | kSpeakerR; // left and right

// One bus of the component, as getBusInfo describes it.
struct BusInfo {
    enum BusFlags : uint32_t {
        kDefaultActive = 1 << 0,    // the bus is active until the host says otherwise
        kIsControlVoltage = 1 << 1, // an audio bus that carries control voltage
    };
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount; // audio channels, or MIDI channels of an event bus (16)
    String128 name;       // the name a host shows, "MIDI Out"
    BusType busType;
    uint32_t flags; // BusFlags
};

// Which input channel routes to which output channel (for the host's display).
struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel; // -1: all channels
};

// The processing part of an instrument: its buses, state and activation.
class IComponent : public IPluginBase {
public:
    virtual tresult VST3CALL getControllerClassId(TUID classId) = 0;
    virtual tresult VST3CALL setIoMode(IoMode mode) = 0;
    virtual int32_t VST3CALL getBusCount(MediaType type, BusDirection direction) = 0;
    virtual tresult VST3CALL getBusInfo(MediaType type, BusDirection direction, int32_t index,
                                        BusInfo& bus) = 0;
    virtual tresult VST3CALL getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3CALL activateBus(MediaType type, BusDirection direction, int32_t index,
                                         TBool state) = 0;
    virtual tresult VST3CALL setActive(TBool state) = 0;
    virtual tresult VST3CALL setState(IBStream* state) = 0;
    virtual tresult VST3CALL getState(IBStream* state) = 0;
    static constexpr Uid iid = platformUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// How the host will call process.
struct ProcessSetup {
    int32_t processMode;        // ProcessModes
    int32_t symbolicSampleSize; // SymbolicSampleSizes
    int32_t maxSamplesPerBlock; // the longest block process will see
    SampleRate sampleRate;
};

// One audio bus's channels in a process call.
struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags; // bit n set: channel n is silent
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

// A note starts.
struct NoteOnEvent {
    int16_t channel; // 0..15
    int16_t pitch;   // MIDI note number, 0..127
    float tuning;    // cents away from the pitch
    float velocity;  // 0..1
    int32_t length;  // frames, if known, else 0
    int32_t noteId;  // the note's identity, -1 if none
};

// A note ends.
struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity; // release velocity, 0..1
    int32_t noteId;
    float tuning;
};

// Bytes of a system-exclusive message.
struct DataEvent {
    enum DataTypes : uint32_t {
        kMidiSysEx = 0, // a complete MIDI SysEx message
    };
    uint32_t size;        // bytes at `bytes`
    uint32_t type;        // DataTypes
    const uint8_t* bytes; // the host's or the plug-in's bytes, valid for the block
};

// Key pressure of one note.
struct PolyPressureEvent {
    int16_t channel;
    int16_t pitch;
    float pressure; // 0..1
    int32_t noteId;
};

// A note expression's value.
struct NoteExpressionValueEvent {
    NoteExpressionTypeID typeId;
    int32_t noteId;
    double value; // normalized
};

// A note expression's text.
struct NoteExpressionTextEvent {
    NoteExpressionTypeID typeId;
    int32_t noteId;
    uint32_t textLen;
    const TChar* text;
};

// A chord, for display.
struct ChordEvent {
    int16_t root;
    int16_t bassNote;
    int16_t mask;
    uint16_t textLen;
    const TChar* text;
};

// A scale, for display.
struct ScaleEvent {
    int16_t root;
    int16_t mask;
    uint16_t textLen;
    const TChar* text;
};

// A MIDI controller, channel pressure, pitch bend or program change going out on an event
// output bus. `controlNumber` is a MIDI controller number (0..127) or one of the
// ControllerNumbers above 127.
struct LegacyMIDICCOutEvent {
    uint8_t controlNumber; // ControllerNumbers
    int8_t channel;        // 0..15
    int8_t value;          // 0..127; kPitchBend: the low 7 bits
    int8_t value2;         // kPitchBend: the high 7 bits; kCtrlPolyPressure: the pressure
};

// Numbers of LegacyMIDICCOutEvent::controlNumber beyond plain controllers.
enum ControllerNumbers : uint8_t {
    kCtrlModWheel = 1,        // controller 1
    kCtrlSustainOnOff = 64,   // controller 64, the sustain pedal
    kAfterTouch = 128,        // channel pressure: value the pressure
    kPitchBend = 129,         // pitch bend: value the low 7 bits, value2 the high 7 bits
    kCtrlProgramChange = 130, // program change: value the program
    kCtrlPolyPressure = 131,  // key pressure: value the key, value2 the pressure
    kCtrlQuarterFrame = 132,  // MIDI time code quarter frame: value the data byte
};

// One event in an event list.
struct Event {
    enum EventFlags : uint16_t {
        kIsLive = 1 << 0,         // played live, not from the host's track
        kUserReserved1 = 1 << 14, // the plug-in's own use
        kUserReserved2 = 1 << 15, // the plug-in's own use
    };
    enum EventTypes : uint16_t {
        kNoteOnEvent = 0,              // noteOn
        kNoteOffEvent = 1,             // noteOff
        kDataEvent = 2,                // data
        kPolyPressureEvent = 3,        // polyPressure
        kNoteExpressionValueEvent = 4, // noteExpressionValue
        kNoteExpressionTextEvent = 5,  // noteExpressionText
        kChordEvent = 6,               // chord
        kScaleEvent = 7,               // scale
        kLegacyMIDICCOutEvent = 65535, // midiCCOut, on output buses only
    };
    int32_t busIndex;          // the event bus
    int32_t sampleOffset;      // frame within the block
    TQuarterNotes ppqPosition; // musical position, if the host knows it
    uint16_t flags;            // EventFlags
    uint16_t type;             // EventTypes: which member of the union is meant
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// The events of one block, in or out; the host owns the list.
class IEventList : public FUnknown {
public:
    virtual int32_t VST3CALL getEventCount() = 0;
    virtual tresult VST3CALL getEvent(int32_t index, Event& event) = 0;
    virtual tresult VST3CALL addEvent(Event& event) = 0;
    static constexpr Uid iid = platformUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

// The changes of one parameter within a block, as points in time.
class IParamValueQueue : public FUnknown {
public:
    virtual ParamID VST3CALL getParameterId() = 0;
    virtual int32_t VST3CALL getPointCount() = 0;
    virtual tresult VST3CALL getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult VST3CALL addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
    static constexpr Uid iid = platformUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

// The parameters that change within a block, one queue each.
class IParameterChanges : public FUnknown {
public:
    virtual int32_t VST3CALL getParameterCount() = 0;
    virtual IParamValueQueue* VST3CALL getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* VST3CALL addParameterData(const ParamID& id, int32_t& index) = 0;
    static constexpr Uid iid = platformUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// The host's transport; read through ProcessData::processContext, which may be null.
struct ProcessContext;

// Everything one process call carries.
struct ProcessData {
    int32_t processMode;        // ProcessModes
    int32_t symbolicSampleSize; // SymbolicSampleSizes
    int32_t numSamples;         // frames in this block, 0 for a parameters-only call
    int32_t numInputs;          // audio input buses
    int32_t numOutputs;         // audio output buses
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;  // the host's changes for this block, or null
    IParameterChanges* outputParameterChanges; // the plug-in's changes to the host, or null
    IEventList* inputEvents;                   // events in, or null
    IEventList* outputEvents;                  // events out, or null
    ProcessContext* processContext;            // transport, or null
};

// The real-time part of the component: bus arrangements, set-up and process.
class IAudioProcessor : public FUnknown {
public:
    virtual tresult VST3CALL setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                                SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult VST3CALL getBusArrangement(BusDirection direction, int32_t index,
                                               SpeakerArrangement& arrangement) = 0;
    virtual tresult VST3CALL canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t VST3CALL getLatencySamples() = 0;
    virtual tresult VST3CALL setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3CALL setProcessing(TBool state) = 0;
    virtual tresult VST3CALL process(ProcessData& data) = 0;
    virtual uint32_t VST3CALL getTailSamples() = 0;
    static constexpr Uid iid = platformUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

constexpr uint32_t kNoTail = 0; // getTailSamples: nothing sounds after the input stops

static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268, "BusInfo layout");
static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo layout");
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16,
              "ProcessSetup layout");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
                  offsetof(AudioBusBuffers, channelBuffers32) == 16,
              "AudioBusBuffers layout");
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16, "note event layout");
static_assert(sizeof(LegacyMIDICCOutEvent) == 4, "LegacyMIDICCOutEvent layout");
static_assert(sizeof(Event) == 48 && offsetof(Event, ppqPosition) == 8 &&
                  offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24,
              "Event layout");
#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
                  offsetof(ProcessData, outputEvents) == 64,
              "ProcessData layout (64-bit)");
static_assert(sizeof(DataEvent) == 16 && sizeof(NoteExpressionTextEvent) == 24 &&
                  sizeof(ChordEvent) == 16 && sizeof(ScaleEvent) == 16,
              "event layout (64-bit)");
#else
static_assert(sizeof(ProcessData) == 48 && offsetof(ProcessData, inputs) == 20 &&
                  offsetof(ProcessData, outputEvents) == 40,
              "ProcessData layout (32-bit)");
static_assert(sizeof(DataEvent) == 12 && sizeof(NoteExpressionTextEvent) == 16 &&
                  sizeof(ChordEvent) == 12 && sizeof(ScaleEvent) == 12,
              "event layout (32-bit)");
#endif

} // namespace vst3
