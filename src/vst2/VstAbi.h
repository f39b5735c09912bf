// The VST 2.x binary interface as this plug-in speaks it: the AEffect record that the
// host reads, the dispatcher and host-callback opcodes, the event records and the editor
// rectangle. Written for this project from the published behaviour of the interface; every
// constant is named once, with its meaning. Layouts are pinned for 32-bit and 64-bit
// Windows by static_asserts below and by a test, because a wrong offset is invisible to
// our own code and fatal in every real host.
//
// Threads: these are plain records; who touches what is documented where they are used.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VSTCALL __cdecl
#else
#define VSTCALL
#endif

namespace vst {

struct AEffect;

// The host callback: (effect, opcode, index, value, ptr, opt) -> answer.
using HostCallback = intptr_t(VSTCALL*)(AEffect* effect, int32_t opcode, int32_t index,
                                        intptr_t value, void* ptr, float opt);
using DispatcherProc = intptr_t(VSTCALL*)(AEffect* effect, int32_t opcode, int32_t index,
                                          intptr_t value, void* ptr, float opt);
using ProcessProc = void(VSTCALL*)(AEffect* effect, float** inputs, float** outputs,
                                   int32_t sampleFrames);
using ProcessDoubleProc = void(VSTCALL*)(AEffect* effect, double** inputs, double** outputs,
                                         int32_t sampleFrames);
using SetParameterProc = void(VSTCALL*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float(VSTCALL*)(AEffect* effect, int32_t index);

constexpr int32_t fourCharCode(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');    // first field of AEffect
constexpr int32_t kEffectIdentity = fourCharCode('N', 'v', 'E', 'f'); // effIdentify's answer

// Bits of AEffect::flags.
enum EffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,     // the plug-in has an editor window
    effFlagsHasClip = 1 << 1,       // legacy clip indicator
    effFlagsHasVu = 1 << 2,         // legacy VU meter
    effFlagsCanMono = 1 << 3,       // legacy mono input
    effFlagsCanReplacing = 1 << 4,  // processReplacing is usable
    effFlagsProgramChunks = 1 << 5, // programs travel as opaque chunks
    effFlagsIsSynth = 1 << 8,       // an instrument: the host routes MIDI to it
    effFlagsNoSoundInStop = 1 << 9, // silence while stopped needs no processing
};

// The record the host finds at the pointer that `main` returns.
struct AEffect {
    int32_t magic;                            // kEffectMagic
    DispatcherProc dispatcher;                // host -> plug-in requests (Opcode)
    ProcessProc process;                      // accumulating audio call (deprecated)
    SetParameterProc setParameter;            // host sets a parameter
    GetParameterProc getParameter;            // host reads a parameter
    int32_t numPrograms;                      // programs offered
    int32_t numParams;                        // parameters per program
    int32_t numInputs;                        // audio inputs
    int32_t numOutputs;                       // audio outputs
    int32_t flags;                            // EffectFlags
    intptr_t reserved1;                       // host's own use
    intptr_t reserved2;                       // host's own use
    int32_t initialDelay;                     // latency in samples
    int32_t realQualities;                    // unused
    int32_t offQualities;                     // unused
    float ioRatio;                            // unused, 1.0
    void* object;                             // the plug-in's C++ object
    void* user;                               // free for the host
    int32_t uniqueID;                         // registered four-character identifier
    int32_t version;                          // plug-in version
    ProcessProc processReplacing;             // replacing audio call
    ProcessDoubleProc processDoubleReplacing; // double precision (not offered here)
    char future[56];                          // zero
};

// Requests the host sends through AEffect::dispatcher.
enum Opcode : int32_t {
    effOpen = 0,                       // after the host has the record
    effClose = 1,                      // last call: the instance is deleted
    effSetProgram = 2,                 // value: program number
    effGetProgram = 3,                 // answer: current program
    effSetProgramName = 4,             // ptr: name text
    effGetProgramName = 5,             // ptr: buffer for the current name
    effGetParamLabel = 6,              // index, ptr: buffer for the unit label
    effGetParamDisplay = 7,            // index, ptr: buffer for the value text
    effGetParamName = 8,               // index, ptr: buffer for the name
    effGetVu = 9,                      // legacy
    effSetSampleRate = 10,             // opt: sample rate
    effSetBlockSize = 11,              // value: block size
    effMainsChanged = 12,              // value: 0 suspend, otherwise resume
    effEditGetRect = 13,               // ptr: ERect** to fill
    effEditOpen = 14,                  // ptr: parent window
    effEditClose = 15,                 // editor window goes away
    effEditDraw = 16,                  // legacy (Mac)
    effEditMouse = 17,                 // legacy (Mac)
    effEditKey = 18,                   // legacy (Mac)
    effEditIdle = 19,                  // periodic editor idle
    effEditTop = 20,                   // legacy
    effEditSleep = 21,                 // legacy
    effIdentify = 22,                  // answer: kEffectIdentity
    effGetChunk = 23,                  // ptr: void** to chunk
    effSetChunk = 24,                  // value: size, ptr: chunk
    effProcessEvents = 25,             // ptr: VstEvents* for the plug-in
    effCanBeAutomated = 26,            // index: parameter
    effString2Parameter = 27,          // index, ptr: text to parse
    effGetNumProgramCategories = 28,   // answer: categories
    effGetProgramNameIndexed = 29,     // index: program, ptr: buffer
    effCopyProgram = 30,               // index: destination program
    effConnectInput = 31,              // index: input, value: connected
    effConnectOutput = 32,             // index: output, value: connected
    effGetInputProperties = 33,        // index, ptr: pin properties
    effGetOutputProperties = 34,       // index, ptr: pin properties
    effGetPlugCategory = 35,           // answer: PlugCategory
    effGetCurrentPosition = 36,        // offline processing
    effGetDestinationBuffer = 37,      // offline processing
    effOfflineNotify = 38,             // offline processing
    effOfflinePrepare = 39,            // offline processing
    effOfflineRun = 40,                // offline processing
    effProcessVarIo = 41,              // variable i/o
    effSetSpeakerArrangement = 42,     // value, ptr: arrangements
    effSetBlockSizeAndSampleRate = 43, // value: block size, opt: rate
    effSetBypass = 44,                 // value: bypass on or off
    effGetEffectName = 45,             // ptr: buffer
    effGetErrorText = 46,              // ptr: buffer
    effGetVendorString = 47,           // ptr: buffer
    effGetProductString = 48,          // ptr: buffer
    effGetVendorVersion = 49,          // answer: version
    effVendorSpecific = 50,            // free form
    effCanDo = 51,                     // ptr: capability text; answer 1, 0 or -1
    effGetTailSize = 52,               // answer: tail in samples
    effIdle = 53,                      // legacy idle
    effGetIcon = 54,                   // legacy
    effSetViewPosition = 55,           // legacy
    effGetParameterProperties = 56,    // index, ptr: properties
    effKeysRequired = 57,              // answer 0: the plug-in needs keys
    effGetVstVersion = 58,             // answer: interface version
    effEditKeyDown = 59,               // index: character, value: virtual key, opt: modifiers
    effEditKeyUp = 60,                 // as effEditKeyDown
    effSetEditKnobMode = 61,           // value: knob mode
    effGetMidiProgramName = 62,        // MIDI programs
    effGetCurrentMidiProgram = 63,     // answer: -1 when not supported
    effGetMidiProgramCategory = 64,    // MIDI programs
    effHasMidiProgramsChanged = 65,    // MIDI programs
    effGetMidiKeyName = 66,            // MIDI programs
    effBeginSetProgram = 67,           // before a program change
    effEndSetProgram = 68,             // after a program change
    effGetSpeakerArrangement = 69,     // ptr: arrangements
    effShellGetNextPlugin = 70,        // shell plug-ins
    effStartProcess = 71,              // processing starts
    effStopProcess = 72,               // processing stops
    effSetTotalSampleToProcess = 73,   // offline processing
    effSetPanLaw = 74,                 // value: pan law
    effBeginLoadBank = 75,             // ptr: bank header
    effBeginLoadProgram = 76,          // ptr: program header
    effSetProcessPrecision = 77,       // value: 32 or 64 bit
    effGetNumMidiInputChannels = 78,   // answer: channels
    effGetNumMidiOutputChannels = 79,  // answer: channels
};

// Requests the plug-in sends through the host callback.
enum HostOpcode : int32_t {
    audioMasterAutomate = 0,       // index: parameter, opt: new value
    audioMasterVersion = 1,        // answer: host's interface version, 0 if none
    audioMasterCurrentId = 2,      // shell plug-ins
    audioMasterIdle = 3,           // let the host do idle work during a drag
    audioMasterPinConnected = 4,   // legacy
    audioMasterWantMidi = 6,       // value 1: the plug-in wants MIDI
    audioMasterGetTime = 7,        // ptr: time info
    audioMasterProcessEvents = 8,  // ptr: VstEvents* from the plug-in
    audioMasterUpdateDisplay = 42, // parameter names or texts changed: the host reads them anew
    audioMasterBeginEdit = 43,     // index: parameter taken hold of
    audioMasterEndEdit = 44,       // index: parameter let go
};

enum PlugCategory : int32_t {
    kPlugCategUnknown = 0, // not declared
    kPlugCategEffect = 1,  // audio effect
    kPlugCategSynth = 2,   // instrument
};

enum EventType : int32_t {
    kVstMidiType = 1, // VstMidiEvent
};

// Common head of every event.
struct VstEvent {
    int32_t type;        // EventType
    int32_t byteSize;    // size of the event after these two fields
    int32_t deltaFrames; // sample offset within the block
    int32_t flags;       // event flags
    char data[16];       // type-dependent
};

struct VstMidiEvent {
    int32_t type;         // kVstMidiType
    int32_t byteSize;     // 24: the size after type and byteSize
    int32_t deltaFrames;  // sample offset within the block
    int32_t flags;        // realtime flag and friends
    int32_t noteLength;   // samples, 0 if unknown
    int32_t noteOffset;   // samples into the note, 0 if unknown
    char midiData[4];     // status, two data bytes, 0
    char detune;          // cents, -64 to 63
    char noteOffVelocity; // release velocity
    char reserved1;       // zero
    char reserved2;       // zero
};

// A block of events; the array is declared with two entries and may be longer.
struct VstEvents {
    int32_t numEvents;   // entries used in events
    intptr_t reserved;   // zero
    VstEvent* events[2]; // event pointers
};

// The editor rectangle, in the interface's field order.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// A key event passed to the editor (effEditKeyDown, effEditKeyUp).
struct VstKeyCode {
    int32_t character; // ASCII character, 0 if none
    uint8_t virt;      // the interface's own virtual key number
    uint8_t modifiers; // shift, alternate, command, control bits
};

// Speaker pin properties written by effGet{Input,Output}Properties (not used by this
// plug-in, which has no pins; declared so that the buffer size is known).
struct VstPinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};

#if INTPTR_MAX == INT64_MAX
static_assert(sizeof(AEffect) == 192, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, reserved1) == 64, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout (64-bit)");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout (64-bit)");
static_assert(offsetof(VstEvents, events) == 16, "VstEvents layout (64-bit)");
#else
static_assert(sizeof(AEffect) == 144, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, dispatcher) == 4, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, numPrograms) == 20, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, flags) == 36, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, reserved1) == 40, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, ioRatio) == 60, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, object) == 64, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, uniqueID) == 72, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, processReplacing) == 80, "AEffect layout (32-bit)");
static_assert(offsetof(AEffect, future) == 88, "AEffect layout (32-bit)");
static_assert(offsetof(VstEvents, events) == 8, "VstEvents layout (32-bit)");
#endif
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert(sizeof(VstEvent) == sizeof(VstMidiEvent), "VstEvent layout");
static_assert(sizeof(ERect) == 8, "ERect layout");

} // namespace vst
