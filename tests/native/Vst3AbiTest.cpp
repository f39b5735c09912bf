// The VST3 boundary's declarations against the format's published definitions: record
// layouts, each interface's method table slot by slot, and each interface ID's bytes in
// both byte orders. A host reads these bytes and calls these slots without our headers, so
// a moved field, a reordered method or a wrong ID byte fails here or nowhere.
#include "vst3/Vst3Abi.h"
#include "vst3/Vst3Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vst3;

namespace {

// ---- Record layouts (64-bit; the 32-bit figures are static_asserts in the headers) ----

struct FieldCase {
    // Label printed with a failing row, built by FIELD or SIZE as Record::member or sizeof Record.
    const char* field;
    // offsetof or sizeof as this build's compiler lays the record out.
    size_t actual;
    // The 64-bit figure from the format's definition, written as a literal so a change in the
    // headers cannot move it as well.
    size_t published;
};

// Expands to one brace-initialised FieldCase: the stringized record and member joined into one
// label, offsetof on the member, and the expected offset.
#define FIELD(Record, member, offset)                                                              \
    { #Record "::" #member, offsetof(Record, member), offset }
// Same shape for a whole record, comparing sizeof; a size catches trailing padding or a lost or
// added last field that no member offset would reveal.
#define SIZE(Record, size)                                                                         \
    { "sizeof " #Record, sizeof(Record), size }

TEST(Vst3Abi, RecordLayoutsMatchThePublishedOnes) {
    // Fails the build rather than the run on 32-bit targets, where pointer members shrink and
    // every offset after one would differ from the table.
    static_assert(sizeof(void*) == 8, "the table below is the 64-bit layout");
    // Rows that give two members one offset, channelBuffers32 and channelBuffers64 at 16, noteOn
    // and midiCCOut at 24, require those members to overlap. Event's size of 48 with its payload
    // starting at 24 leaves 24 bytes for the payload.
    const FieldCase cases[] = {
        SIZE(PFactoryInfo, 452),
        FIELD(PFactoryInfo, url, 64),
        FIELD(PFactoryInfo, email, 320),
        FIELD(PFactoryInfo, flags, 448),
        SIZE(PClassInfo, 116),
        FIELD(PClassInfo, cardinality, 16),
        FIELD(PClassInfo, category, 20),
        FIELD(PClassInfo, name, 52),
        SIZE(PClassInfo2, 440),
        FIELD(PClassInfo2, classFlags, 116),
        FIELD(PClassInfo2, subCategories, 120),
        FIELD(PClassInfo2, vendor, 248),
        FIELD(PClassInfo2, version, 312),
        FIELD(PClassInfo2, sdkVersion, 376),
        SIZE(PClassInfoW, 696),
        FIELD(PClassInfoW, name, 52),
        FIELD(PClassInfoW, classFlags, 180),
        FIELD(PClassInfoW, subCategories, 184),
        FIELD(PClassInfoW, vendor, 312),
        FIELD(PClassInfoW, version, 440),
        FIELD(PClassInfoW, sdkVersion, 568),
        SIZE(BusInfo, 276),
        FIELD(BusInfo, direction, 4),
        FIELD(BusInfo, channelCount, 8),
        FIELD(BusInfo, name, 12),
        FIELD(BusInfo, busType, 268),
        FIELD(BusInfo, flags, 272),
        SIZE(RoutingInfo, 12),
        FIELD(RoutingInfo, busIndex, 4),
        FIELD(RoutingInfo, channel, 8),
        SIZE(ProcessSetup, 24),
        FIELD(ProcessSetup, symbolicSampleSize, 4),
        FIELD(ProcessSetup, maxSamplesPerBlock, 8),
        FIELD(ProcessSetup, sampleRate, 16),
        SIZE(AudioBusBuffers, 24),
        FIELD(AudioBusBuffers, silenceFlags, 8),
        FIELD(AudioBusBuffers, channelBuffers32, 16),
        FIELD(AudioBusBuffers, channelBuffers64, 16),
        SIZE(ProcessData, 80),
        FIELD(ProcessData, numSamples, 8),
        FIELD(ProcessData, numInputs, 12),
        FIELD(ProcessData, numOutputs, 16),
        FIELD(ProcessData, inputs, 24),
        FIELD(ProcessData, outputs, 32),
        FIELD(ProcessData, inputParameterChanges, 40),
        FIELD(ProcessData, outputParameterChanges, 48),
        FIELD(ProcessData, inputEvents, 56),
        FIELD(ProcessData, outputEvents, 64),
        FIELD(ProcessData, processContext, 72),
        SIZE(NoteOnEvent, 20),
        FIELD(NoteOnEvent, pitch, 2),
        FIELD(NoteOnEvent, tuning, 4),
        FIELD(NoteOnEvent, velocity, 8),
        FIELD(NoteOnEvent, length, 12),
        FIELD(NoteOnEvent, noteId, 16),
        SIZE(NoteOffEvent, 16),
        FIELD(NoteOffEvent, pitch, 2),
        FIELD(NoteOffEvent, velocity, 4),
        FIELD(NoteOffEvent, noteId, 8),
        FIELD(NoteOffEvent, tuning, 12),
        SIZE(DataEvent, 16),
        FIELD(DataEvent, type, 4),
        FIELD(DataEvent, bytes, 8),
        SIZE(PolyPressureEvent, 12),
        FIELD(PolyPressureEvent, pressure, 4),
        FIELD(PolyPressureEvent, noteId, 8),
        SIZE(NoteExpressionValueEvent, 16),
        FIELD(NoteExpressionValueEvent, value, 8),
        SIZE(NoteExpressionTextEvent, 24),
        FIELD(NoteExpressionTextEvent, textLen, 8),
        FIELD(NoteExpressionTextEvent, text, 16),
        SIZE(ChordEvent, 16),
        FIELD(ChordEvent, textLen, 6),
        FIELD(ChordEvent, text, 8),
        SIZE(ScaleEvent, 16),
        FIELD(ScaleEvent, textLen, 4),
        FIELD(ScaleEvent, text, 8),
        SIZE(LegacyMIDICCOutEvent, 4),
        FIELD(LegacyMIDICCOutEvent, channel, 1),
        FIELD(LegacyMIDICCOutEvent, value, 2),
        FIELD(LegacyMIDICCOutEvent, value2, 3),
        SIZE(Event, 48),
        FIELD(Event, sampleOffset, 4),
        FIELD(Event, ppqPosition, 8),
        FIELD(Event, flags, 16),
        FIELD(Event, type, 18),
        FIELD(Event, noteOn, 24),
        FIELD(Event, midiCCOut, 24),
        SIZE(ParameterInfo, 792),
        FIELD(ParameterInfo, title, 4),
        FIELD(ParameterInfo, shortTitle, 260),
        FIELD(ParameterInfo, units, 516),
        FIELD(ParameterInfo, stepCount, 772),
        FIELD(ParameterInfo, defaultNormalizedValue, 776),
        FIELD(ParameterInfo, unitId, 784),
        FIELD(ParameterInfo, flags, 788),
        SIZE(UnitInfo, 268),
        FIELD(UnitInfo, parentUnitId, 4),
        FIELD(UnitInfo, name, 8),
        FIELD(UnitInfo, programListId, 264),
        SIZE(ProgramListInfo, 264),
        FIELD(ProgramListInfo, name, 4),
        FIELD(ProgramListInfo, programCount, 260),
        SIZE(ViewRect, 16),
        FIELD(ViewRect, top, 4),
        FIELD(ViewRect, right, 8),
        FIELD(ViewRect, bottom, 12),
    };
    // EXPECT rather than ASSERT, so one run lists every wrong row instead of stopping at the
    // first.
    for (const FieldCase& c : cases) {
        EXPECT_EQ(c.actual, c.published) << c.field;
    }
}

#undef FIELD
#undef SIZE

TEST(Vst3Abi, ConstantsMatchThePublishedValues) {
    // The ones a host reads from us or we read from a host; a wrong one is silent.
    EXPECT_EQ(Event::kLegacyMIDICCOutEvent, 65535);
    // The event type numbers select which payload of Event is read, so each is pinned.
    EXPECT_EQ(Event::kNoteOnEvent, 0);
    EXPECT_EQ(Event::kNoteOffEvent, 1);
    EXPECT_EQ(kAfterTouch, 128);
    EXPECT_EQ(kPitchBend, 129);
    EXPECT_EQ(kCtrlSustainOnOff, 64);
    EXPECT_EQ(kEvent, 1);
    EXPECT_EQ(kOutput, 1);
    EXPECT_EQ(ParameterInfo::kCanAutomate, 1);
    EXPECT_EQ(ParameterInfo::kIsList, 8);
    EXPECT_EQ(ParameterInfo::kIsHidden, 16);
    EXPECT_EQ(ParameterInfo::kIsProgramChange, 0x8000);
    EXPECT_EQ(PFactoryInfo::kUnicode, 16);
    EXPECT_EQ(PClassInfo::kManyInstances, 0x7FFFFFFF);
    EXPECT_EQ(kRootUnitId, 0);
    EXPECT_EQ(kNoProgramListId, -1);
    // EXPECT_STREQ compares characters, not addresses.
    EXPECT_STREQ(kVstAudioEffectClass, "Audio Module Class");
    EXPECT_STREQ(kPlatformTypeHWND, "HWND");
    EXPECT_STREQ(kPlatformTypeX11EmbedWindowID, "X11EmbedWindowID");
#if defined(_WIN32)
    // COM's HRESULTs.
    EXPECT_EQ(static_cast<uint32_t>(kNoInterface), 0x80004002u);
    // Success and the false result are 0 and 1 in both branches; only the failure codes differ
    // between Windows and other platforms.
    EXPECT_EQ(kResultOk, 0);
    EXPECT_EQ(kResultFalse, 1);
    EXPECT_EQ(static_cast<uint32_t>(kInvalidArgument), 0x80070057u);
    EXPECT_EQ(static_cast<uint32_t>(kNotImplemented), 0x80004001u);
#else
    // Small integers.
    EXPECT_EQ(kNoInterface, -1);
    EXPECT_EQ(kResultOk, 0);
    EXPECT_EQ(kResultFalse, 1);
    EXPECT_EQ(kInvalidArgument, 2);
    EXPECT_EQ(kNotImplemented, 3);
#endif
}

// ---- Interface IDs ----

std::vector<uint8_t> bytesOf(const Uid& uid) {
    // The sixteen bytes as a vector, so EXPECT_EQ can compare them whole and print both sides on a
    // mismatch.
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(uid.bytes),
                                reinterpret_cast<const uint8_t*>(uid.bytes) + 16);
}

TEST(Vst3Abi, IdBytesFollowComOrderOnWindowsAndBigEndianElsewhere) {
    // The root interface's ID is COM's IUnknown, {00000000-0000-0000-C000-000000000046},
    // whose GUID bytes are well known.
    const std::vector<uint8_t> iunknown = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // The first two words are zero and the last two are laid out the same way by both orders, so
    // makeUid must give identical bytes in either order for this ID.
    EXPECT_EQ(bytesOf(makeUid(UidOrder::Com, 0x00000000, 0x00000000, 0xC0000000, 0x00000046)),
              iunknown);
    EXPECT_EQ(bytesOf(makeUid(UidOrder::BigEndian, 0, 0, 0xC0000000, 0x00000046)), iunknown);

    // IComponent: published as 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802; on Windows
    // the GUID {E831FF31-F2D5-4301-928E-BBEE25697802}.
    const std::vector<uint8_t> com = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    const std::vector<uint8_t> big = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    // In COM order the first word's bytes reverse (E8 31 FF 31 becomes 31 FF 31 E8) and each half
    // of the second word reverses (F2 D5 to D5 F2, 43 01 to 01 43); the last eight bytes equal the
    // big-endian vector's.
    EXPECT_EQ(bytesOf(makeUid(UidOrder::Com, 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)), com);
    EXPECT_EQ(bytesOf(makeUid(UidOrder::BigEndian, 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802)),
              big);
#if defined(_WIN32)
    // The declared ID must be in the order this platform's branch selects, not merely in either of
    // the two.
    EXPECT_EQ(bytesOf(IComponent::iid), com) << "Windows stores IDs as COM GUIDs";
#else
    EXPECT_EQ(bytesOf(IComponent::iid), big) << "other platforms store IDs big-endian";
#endif
}

// One row per interface: a name for failure messages, the ID the headers declare, and the four
// published words it must equal.
struct IdCase {
    const char* name;
    Uid declared;
    uint32_t w1, w2, w3, w4; // as published
};

TEST(Vst3Abi, EveryInterfaceIdIsThePublishedOne) {
    // Each interface with a probe further down appears here, along with FUnknown, IPluginBase,
    // IPluginFactory and IPluginFactory2.
    const IdCase cases[] = {
        {"FUnknown", FUnknown::iid, 0x00000000, 0x00000000, 0xC0000000, 0x00000046},
        {"IPluginBase", IPluginBase::iid, 0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625},
        {"IPluginFactory", IPluginFactory::iid, 0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F},
        {"IPluginFactory2", IPluginFactory2::iid, 0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB},
        {"IPluginFactory3", IPluginFactory3::iid, 0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931},
        {"IBStream", IBStream::iid, 0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B},
        {"IComponent", IComponent::iid, 0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802},
        {"IAudioProcessor", IAudioProcessor::iid, 0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D},
        {"IEventList", IEventList::iid, 0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44},
        {"IParamValueQueue", IParamValueQueue::iid, 0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA},
        {"IParameterChanges", IParameterChanges::iid, 0xA4779663, 0x0BB64A56, 0xB44384A8,
         0x466FEB9D},
        {"IEditController", IEditController::iid, 0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E},
        {"IEditController2", IEditController2::iid, 0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038},
        {"IComponentHandler", IComponentHandler::iid, 0x93A0BEA3, 0x0BD045DB, 0x8E890B0C,
         0xC1E46AC6},
        {"IUnitInfo", IUnitInfo::iid, 0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1},
        {"IAttributeList", IAttributeList::iid, 0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4},
        {"IMessage", IMessage::iid, 0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613},
        {"IConnectionPoint", IConnectionPoint::iid, 0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1},
        {"IHostApplication", IHostApplication::iid, 0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5},
        {"IPlugView", IPlugView::iid, 0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29},
        {"IPlugFrame", IPlugFrame::iid, 0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3},
        {"IEventHandler", IEventHandler::iid, 0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983},
        {"ITimerHandler", ITimerHandler::iid, 0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9},
        {"IRunLoop", IRunLoop::iid, 0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389},
    };
    for (const IdCase& c : cases) {
        // Written out byte by byte, independently of makeUid: big-endian first.
        const uint32_t words[4] = {c.w1, c.w2, c.w3, c.w4};
        std::vector<uint8_t> expected;
        for (uint32_t w : words) {
            // High byte first: shifts of 24, 16, 8 and 0 turn 0xE831FF31 into E8 31 FF 31, the
            // big-endian layout.
            for (int shift = 24; shift >= 0; shift -= 8) {
                expected.push_back(static_cast<uint8_t>(w >> shift));
            }
        }
#if defined(_WIN32)
        // A GUID: Data1, Data2 and Data3 little-endian, Data4 as it stands.
        const int guidOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        // guidOrder reverses bytes 0 to 3, swaps 4 with 5 and 6 with 7, and keeps 8 to 15: for
        // IComponent, E8 31 FF 31 F2 D5 43 01 becomes 31 FF 31 E8 D5 F2 01 43.
        std::vector<uint8_t> guid;
        for (int index : guidOrder) {
            guid.push_back(expected[static_cast<size_t>(index)]);
        }
        expected = guid;
#endif
        EXPECT_EQ(bytesOf(c.declared), expected) << c.name;
        // A second path to the same bytes: platformUid assembles the published words in this
        // platform's order, and uidEquals must find the declared ID equal to the result.
        EXPECT_TRUE(uidEquals(c.declared.bytes, platformUid(c.w1, c.w2, c.w3, c.w4))) << c.name;
    }
}

TEST(Vst3Abi, UidEqualsComparesAllSixteenBytesAndRefusesNull) {
    char tuid[16];
    // Copies the declared ID into a bare 16-char array, the TUID form that queryInterface
    // receives.
    copyUid(tuid, IComponent::iid);
    EXPECT_TRUE(uidEquals(tuid, IComponent::iid));
    // Another interface's ID must not match.
    EXPECT_FALSE(uidEquals(tuid, IAudioProcessor::iid));
    for (int i = 0; i < 16; ++i) {
        char changed[16];
        std::memcpy(changed, tuid, 16);
        // XOR with 1 changes any byte value, zero included, so each of the sixteen positions in
        // turn differs by one bit; a comparison that skipped a byte or stopped early would wrongly
        // report equal.
        changed[i] = static_cast<char>(changed[i] ^ 1);
        EXPECT_FALSE(uidEquals(changed, IComponent::iid)) << "byte " << i;
    }
    // A null TUID gives false.
    EXPECT_FALSE(uidEquals(nullptr, FUnknown::iid));
}

// ---- Method tables ----
//
// Each probe implements an interface with methods that record their own published name.
// The test calls the object's vtable by slot number, as a host built from the published
// definitions does, and checks which method answers. Arguments are a pointer to a zeroed
// buffer or zero; the probes never read them. Calling every slot through one integer-and-
// pointer signature relies on the x86-64 System V convention (integer arguments in
// registers, the callee never cleaning the stack), which is where these tests run.

std::string gCalled;
// Every pointer argument callSlot passes points here; static storage starts zeroed, so a probe
// that did look would find zeros rather than leftovers.
alignas(16) char gScratch[4096];

// Each probe body records the method's name in gCalled and returns a value-initialised result,
// which fits tresult, integer and pointer returns alike; it cannot serve a void method, since
// return {} does not compile there.
#define PROBE(name)                                                                                \
    {                                                                                              \
        gCalled = #name;                                                                           \
        return {};                                                                                 \
    }

// The three slots that head every method table, in their published order; every probe starts with
// them, directly or through PROBE_PLUGINBASE or PROBE_FACTORY.
#define PROBE_FUNKNOWN                                                                             \
    tresult VST3CALL queryInterface(const TUID, void**) override PROBE(queryInterface)             \
    uint32_t VST3CALL addRef() override PROBE(addRef)                                              \
    uint32_t VST3CALL release() override PROBE(release)

// FUnknown's three followed by IPluginBase's two, for the component and the edit controller, whose
// tables both continue after terminate.
#define PROBE_PLUGINBASE                                                                           \
    PROBE_FUNKNOWN tresult VST3CALL initialize(FUnknown*) override PROBE(initialize)               \
    tresult VST3CALL terminate() override PROBE(terminate)

// FUnknown's three followed by IPluginFactory's four; Factory3Probe appends the later factory
// versions' methods after them.
#define PROBE_FACTORY                                                                              \
    PROBE_FUNKNOWN tresult VST3CALL getFactoryInfo(PFactoryInfo*) override PROBE(getFactoryInfo)   \
    int32_t VST3CALL countClasses() override PROBE(countClasses)                                   \
    tresult VST3CALL getClassInfo(int32_t, PClassInfo*) override PROBE(getClassInfo)               \
    tresult VST3CALL createInstance(FIDString, FIDString, void**) override PROBE(createInstance)

// In the probes each PROBE(name) closes one method and the next declaration starts on the same
// line, so line breaks fall mid-declaration. The order of overrides in a probe does not set the
// slot order, which follows the interface's own declarations; a probe only has to override every
// method so each slot reaches a recording body.
struct Factory3Probe : IPluginFactory3 {
    PROBE_FACTORY
    tresult VST3CALL getClassInfo2(int32_t, PClassInfo2*) override
        PROBE(getClassInfo2) tresult VST3CALL getClassInfoUnicode(int32_t, PClassInfoW*) override
        PROBE(getClassInfoUnicode) tresult VST3CALL setHostContext(FUnknown*) override
        PROBE(setHostContext)
};

// Slots 3 to 6 must answer read, write, seek and tell.
struct StreamProbe : IBStream {
    PROBE_FUNKNOWN
    tresult VST3CALL read(void*, int32_t, int32_t*) override PROBE(read) tresult VST3CALL
        write(void*, int32_t, int32_t*) override PROBE(write) tresult VST3CALL
        seek(int64_t, int32_t, int64_t*) override PROBE(seek) tresult VST3CALL
        tell(int64_t*) override PROBE(tell)
};

// Built on PROBE_PLUGINBASE, so its table carries initialize and terminate at slots 3 and 4,
// before the component's own methods.
struct ComponentProbe : IComponent {
    PROBE_PLUGINBASE
    tresult VST3CALL getControllerClassId(TUID) override
        PROBE(getControllerClassId) tresult VST3CALL setIoMode(IoMode) override
        PROBE(setIoMode) int32_t VST3CALL getBusCount(MediaType, BusDirection) override
        PROBE(getBusCount) tresult VST3CALL
        getBusInfo(MediaType, BusDirection, int32_t, BusInfo&) override
        PROBE(getBusInfo) tresult VST3CALL getRoutingInfo(RoutingInfo&, RoutingInfo&) override
        PROBE(getRoutingInfo) tresult VST3CALL
        activateBus(MediaType, BusDirection, int32_t, TBool) override
        PROBE(activateBus) tresult VST3CALL setActive(TBool) override
        PROBE(setActive) tresult VST3CALL setState(IBStream*) override
        PROBE(setState) tresult VST3CALL getState(IBStream*) override PROBE(getState)
};

// Its own methods begin at slot 3, right after FUnknown's, with no initialize or terminate.
struct ProcessorProbe : IAudioProcessor {
    PROBE_FUNKNOWN
    tresult VST3CALL setBusArrangements(SpeakerArrangement*, int32_t, SpeakerArrangement*,
                                        int32_t) override PROBE(setBusArrangements) tresult VST3CALL
        getBusArrangement(BusDirection, int32_t, SpeakerArrangement&) override
        PROBE(getBusArrangement) tresult VST3CALL canProcessSampleSize(int32_t) override
        PROBE(canProcessSampleSize) uint32_t VST3CALL getLatencySamples() override
        PROBE(getLatencySamples) tresult VST3CALL setupProcessing(ProcessSetup&) override
        PROBE(setupProcessing) tresult VST3CALL setProcessing(TBool) override
        PROBE(setProcessing) tresult VST3CALL process(ProcessData&) override
        PROBE(process) uint32_t VST3CALL getTailSamples() override PROBE(getTailSamples)
};

// Slots 3 to 5 must answer the three list methods.
struct EventListProbe : IEventList {
    PROBE_FUNKNOWN
    int32_t VST3CALL getEventCount() override PROBE(getEventCount) tresult VST3CALL
        getEvent(int32_t, Event&) override PROBE(getEvent) tresult VST3CALL
        addEvent(Event&) override PROBE(addEvent)
};

// Slots 3 to 6 must answer the four queue methods, getParameterId first.
struct QueueProbe : IParamValueQueue {
    PROBE_FUNKNOWN
    ParamID VST3CALL getParameterId() override PROBE(getParameterId) int32_t VST3CALL
        getPointCount() override PROBE(getPointCount) tresult VST3CALL
        getPoint(int32_t, int32_t&, ParamValue&) override PROBE(getPoint) tresult VST3CALL
        addPoint(int32_t, ParamValue, int32_t&) override PROBE(addPoint)
};

struct ChangesProbe : IParameterChanges {
    PROBE_FUNKNOWN
    int32_t VST3CALL getParameterCount() override
        PROBE(getParameterCount) IParamValueQueue* VST3CALL getParameterData(int32_t) override
        PROBE(getParameterData) IParamValueQueue* VST3CALL
        addParameterData(const ParamID&, int32_t&) override PROBE(addParameterData)
};

// Also built on PROBE_PLUGINBASE; the table check expects fifteen methods after FUnknown's, from
// initialize to createView.
struct ControllerProbe : IEditController {
    PROBE_PLUGINBASE
    tresult VST3CALL setComponentState(IBStream*) override PROBE(setComponentState) tresult VST3CALL
        setState(IBStream*) override PROBE(setState) tresult VST3CALL getState(IBStream*) override
        PROBE(getState) int32_t VST3CALL getParameterCount() override
        PROBE(getParameterCount) tresult VST3CALL getParameterInfo(int32_t, ParameterInfo&) override
        PROBE(getParameterInfo) tresult VST3CALL
        getParamStringByValue(ParamID, ParamValue, String128) override
        PROBE(getParamStringByValue) tresult VST3CALL
        getParamValueByString(ParamID, TChar*, ParamValue&) override
        PROBE(getParamValueByString) ParamValue VST3CALL
        normalizedParamToPlain(ParamID, ParamValue) override
        PROBE(normalizedParamToPlain) ParamValue VST3CALL
        plainParamToNormalized(ParamID, ParamValue) override
        PROBE(plainParamToNormalized) ParamValue VST3CALL getParamNormalized(ParamID) override
        PROBE(getParamNormalized) tresult VST3CALL setParamNormalized(ParamID, ParamValue) override
        PROBE(setParamNormalized) tresult VST3CALL setComponentHandler(IComponentHandler*) override
        PROBE(setComponentHandler) IPlugView* VST3CALL createView(FIDString) override
        PROBE(createView)
};

// Derives its slots straight after FUnknown's, so setKnobMode must sit at slot 3 even though
// IEditController has its own long table.
struct Controller2Probe : IEditController2 {
    PROBE_FUNKNOWN
    tresult VST3CALL setKnobMode(KnobMode) override PROBE(setKnobMode) tresult VST3CALL
        openHelp(TBool) override PROBE(openHelp) tresult VST3CALL openAboutBox(TBool) override
        PROBE(openAboutBox)
};

// The host implements this interface and the plug-in calls it, so a moved slot here would send an
// edit to the wrong host method.
struct HandlerProbe : IComponentHandler {
    PROBE_FUNKNOWN
    tresult VST3CALL beginEdit(ParamID) override PROBE(beginEdit) tresult VST3CALL
        performEdit(ParamID, ParamValue) override PROBE(performEdit) tresult VST3CALL
        endEdit(ParamID) override PROBE(endEdit) tresult VST3CALL restartComponent(int32_t) override
        PROBE(restartComponent)
};

// Twelve methods, including getUnitByBus with five parameters, the most any probed method takes.
struct UnitInfoProbe : IUnitInfo {
    PROBE_FUNKNOWN
    int32_t VST3CALL getUnitCount() override PROBE(getUnitCount) tresult VST3CALL
        getUnitInfo(int32_t, UnitInfo&) override PROBE(getUnitInfo) int32_t VST3CALL
        getProgramListCount() override PROBE(getProgramListCount) tresult VST3CALL
        getProgramListInfo(int32_t, ProgramListInfo&) override
        PROBE(getProgramListInfo) tresult VST3CALL
        getProgramName(ProgramListID, int32_t, String128) override
        PROBE(getProgramName) tresult VST3CALL
        getProgramInfo(ProgramListID, int32_t, CString, String128) override
        PROBE(getProgramInfo) tresult VST3CALL hasProgramPitchNames(ProgramListID, int32_t) override
        PROBE(hasProgramPitchNames) tresult VST3CALL
        getProgramPitchName(ProgramListID, int32_t, int16_t, String128) override
        PROBE(getProgramPitchName) UnitID VST3CALL getSelectedUnit() override
        PROBE(getSelectedUnit) tresult VST3CALL selectUnit(UnitID) override
        PROBE(selectUnit) tresult VST3CALL
        getUnitByBus(MediaType, BusDirection, int32_t, int32_t, UnitID&) override
        PROBE(getUnitByBus) tresult VST3CALL
        setUnitProgramData(int32_t, int32_t, IBStream*) override PROBE(setUnitProgramData)
};

struct AttributesProbe : IAttributeList {
    PROBE_FUNKNOWN
    tresult VST3CALL setInt(AttrID, int64_t) override PROBE(setInt) tresult VST3CALL
        getInt(AttrID, int64_t&) override PROBE(getInt) tresult VST3CALL
        setFloat(AttrID, double) override PROBE(setFloat) tresult VST3CALL
        getFloat(AttrID, double&) override PROBE(getFloat) tresult VST3CALL
        setString(AttrID, const TChar*) override PROBE(setString) tresult VST3CALL
        getString(AttrID, TChar*, uint32_t) override PROBE(getString) tresult VST3CALL
        setBinary(AttrID, const void*, uint32_t) override PROBE(setBinary) tresult VST3CALL
        getBinary(AttrID, const void*&, uint32_t&) override PROBE(getBinary)
};

// setMessageID returns void, so its body sets gCalled directly instead of using PROBE.
struct MessageProbe : IMessage {
    PROBE_FUNKNOWN
    FIDString VST3CALL getMessageID() override PROBE(getMessageID) void VST3CALL
        setMessageID(FIDString) override {
        gCalled = "setMessageID";
    }
    IAttributeList* VST3CALL getAttributes() override PROBE(getAttributes)
};

struct ConnectionProbe : IConnectionPoint {
    PROBE_FUNKNOWN
    tresult VST3CALL connect(IConnectionPoint*) override PROBE(connect) tresult VST3CALL
        disconnect(IConnectionPoint*) override PROBE(disconnect) tresult VST3CALL
        notify(IMessage*) override PROBE(notify)
};

// Its createInstance takes two TUIDs, unlike the factory's FIDString version; only its slot is
// checked.
struct HostProbe : IHostApplication {
    PROBE_FUNKNOWN
    tresult VST3CALL getName(String128) override PROBE(getName) tresult VST3CALL
        createInstance(TUID, TUID, void**) override PROBE(createInstance)
};

struct ViewProbe : IPlugView {
    PROBE_FUNKNOWN
    tresult VST3CALL isPlatformTypeSupported(FIDString) override
        PROBE(isPlatformTypeSupported) tresult VST3CALL attached(void*, FIDString) override
        PROBE(attached) tresult VST3CALL removed() override PROBE(removed) tresult VST3CALL
        onWheel(float) override PROBE(onWheel) tresult VST3CALL
        onKeyDown(char16, int16_t, int16_t) override PROBE(onKeyDown) tresult VST3CALL
        onKeyUp(char16, int16_t, int16_t) override PROBE(onKeyUp) tresult VST3CALL
        getSize(ViewRect*) override PROBE(getSize) tresult VST3CALL onSize(ViewRect*) override
        PROBE(onSize) tresult VST3CALL onFocus(TBool) override PROBE(onFocus) tresult VST3CALL
        setFrame(IPlugFrame*) override PROBE(setFrame) tresult VST3CALL canResize() override
        PROBE(canResize) tresult VST3CALL checkSizeConstraint(ViewRect*) override
        PROBE(checkSizeConstraint)
};

struct FrameProbe : IPlugFrame {
    PROBE_FUNKNOWN
    tresult VST3CALL resizeView(IPlugView*, ViewRect*) override PROBE(resizeView)
};

// onFDIsSet here and onTimer below return void, so like setMessageID they set gCalled directly.
struct EventHandlerProbe : IEventHandler {
    PROBE_FUNKNOWN
    void VST3CALL onFDIsSet(FileDescriptor) override { gCalled = "onFDIsSet"; }
};

struct TimerProbe : ITimerHandler {
    PROBE_FUNKNOWN
    void VST3CALL onTimer() override { gCalled = "onTimer"; }
};

struct RunLoopProbe : IRunLoop {
    PROBE_FUNKNOWN
    tresult VST3CALL registerEventHandler(IEventHandler*, FileDescriptor) override
        PROBE(registerEventHandler) tresult VST3CALL unregisterEventHandler(IEventHandler*) override
        PROBE(unregisterEventHandler) tresult VST3CALL
        registerTimer(ITimerHandler*, TimerInterval) override PROBE(registerTimer) tresult VST3CALL
        unregisterTimer(ITimerHandler*) override PROBE(unregisterTimer)
};

#undef PROBE
#undef PROBE_FUNKNOWN
#undef PROBE_PLUGINBASE
#undef PROBE_FACTORY

// Calls slot `slot` of the object's method table, as a host does.
std::string callSlot(FUnknown* object, size_t slot) {
    using AnySlot = intptr_t (*)(void*, void*, void*, void*, void*, void*);
    // Reads the method-table pointer stored at the start of the object; each probe derives from
    // one interface, so the FUnknown pointer it is passed as addresses the same table.
    void** table = *reinterpret_cast<void***>(object);
    // Reset first, so a slot that reaches no probe method reads as "(nothing)" rather than the
    // previous call's name.
    gCalled = "(nothing)";
    // The object goes first as the implicit this; the five scratch pointers cover getUnitByBus,
    // the probed method with the most parameters.
    reinterpret_cast<AnySlot>(table[slot])(object, gScratch, gScratch, gScratch, gScratch,
                                           gScratch);
    return gCalled;
}

// One interface's table check: a name for messages, the probe seen through its FUnknown base, and
// its own methods in published order.
struct TableCase {
    const char* interfaceName;
    FUnknown* object;
    std::vector<std::string> published; // after queryInterface, addRef, release
};

TEST(Vst3Abi, EveryMethodSitsAtItsPublishedSlot) {
    // The probes live on the stack for the test; callSlot needs only their addresses and method
    // tables.
    Factory3Probe factory;
    StreamProbe stream;
    ComponentProbe component;
    ProcessorProbe processor;
    EventListProbe events;
    QueueProbe queue;
    ChangesProbe changes;
    ControllerProbe controller;
    Controller2Probe controller2;
    HandlerProbe handler;
    UnitInfoProbe units;
    AttributesProbe attributes;
    MessageProbe message;
    ConnectionProbe connection;
    HostProbe host;
    ViewProbe view;
    FrameProbe frame;
    EventHandlerProbe eventHandler;
    TimerProbe timer;
    RunLoopProbe runLoop;
    // Each list holds only the interface's slots from 3 on: for IPluginFactory3 it runs through
    // IPluginFactory's four, then getClassInfo2, then getClassInfoUnicode and setHostContext; for
    // IComponent and IEditController it starts with initialize and terminate.
    const TableCase cases[] = {
        {"IPluginFactory3",
         &factory,
         {"getFactoryInfo", "countClasses", "getClassInfo", "createInstance", "getClassInfo2",
          "getClassInfoUnicode", "setHostContext"}},
        {"IBStream", &stream, {"read", "write", "seek", "tell"}},
        {"IComponent",
         &component,
         {"initialize", "terminate", "getControllerClassId", "setIoMode", "getBusCount",
          "getBusInfo", "getRoutingInfo", "activateBus", "setActive", "setState", "getState"}},
        {"IAudioProcessor",
         &processor,
         {"setBusArrangements", "getBusArrangement", "canProcessSampleSize", "getLatencySamples",
          "setupProcessing", "setProcessing", "process", "getTailSamples"}},
        {"IEventList", &events, {"getEventCount", "getEvent", "addEvent"}},
        {"IParamValueQueue", &queue, {"getParameterId", "getPointCount", "getPoint", "addPoint"}},
        {"IParameterChanges",
         &changes,
         {"getParameterCount", "getParameterData", "addParameterData"}},
        {"IEditController",
         &controller,
         {"initialize", "terminate", "setComponentState", "setState", "getState",
          "getParameterCount", "getParameterInfo", "getParamStringByValue", "getParamValueByString",
          "normalizedParamToPlain", "plainParamToNormalized", "getParamNormalized",
          "setParamNormalized", "setComponentHandler", "createView"}},
        {"IEditController2", &controller2, {"setKnobMode", "openHelp", "openAboutBox"}},
        {"IComponentHandler",
         &handler,
         {"beginEdit", "performEdit", "endEdit", "restartComponent"}},
        {"IUnitInfo",
         &units,
         {"getUnitCount", "getUnitInfo", "getProgramListCount", "getProgramListInfo",
          "getProgramName", "getProgramInfo", "hasProgramPitchNames", "getProgramPitchName",
          "getSelectedUnit", "selectUnit", "getUnitByBus", "setUnitProgramData"}},
        {"IAttributeList",
         &attributes,
         {"setInt", "getInt", "setFloat", "getFloat", "setString", "getString", "setBinary",
          "getBinary"}},
        {"IMessage", &message, {"getMessageID", "setMessageID", "getAttributes"}},
        {"IConnectionPoint", &connection, {"connect", "disconnect", "notify"}},
        {"IHostApplication", &host, {"getName", "createInstance"}},
        {"IPlugView",
         &view,
         {"isPlatformTypeSupported", "attached", "removed", "onWheel", "onKeyDown", "onKeyUp",
          "getSize", "onSize", "onFocus", "setFrame", "canResize", "checkSizeConstraint"}},
        {"IPlugFrame", &frame, {"resizeView"}},
        {"IEventHandler", &eventHandler, {"onFDIsSet"}},
        {"ITimerHandler", &timer, {"onTimer"}},
        {"IRunLoop",
         &runLoop,
         {"registerEventHandler", "unregisterEventHandler", "registerTimer", "unregisterTimer"}},
    };
    // Each expected list is prefixed with FUnknown's three, so its index is the slot number:
    // IPlugFrame, for one, expects resizeView at slot 3.
    for (const TableCase& c : cases) {
        std::vector<std::string> expected = {"queryInterface", "addRef", "release"};
        expected.insert(expected.end(), c.published.begin(), c.published.end());
        for (size_t slot = 0; slot < expected.size(); ++slot) {
            // Slots are called only up to expected.size(), never past the end the published list
            // gives.
            EXPECT_EQ(callSlot(c.object, slot), expected[slot])
                << c.interfaceName << " slot " << slot;
        }
    }
}

// ---- UTF-16 texts ----

TEST(Vst3Strings, Utf8BecomesUtf16WithinTheDestination) {
    // capacity counts UTF-16 units including the terminator; expected is what the buffer must hold
    // up to its terminator.
    struct Case {
        const char* source;
        size_t capacity;
        std::u16string expected;
    };
    // Each bad sequence shown becomes one U+FFFD and decoding resumes at the next byte, so the "b"
    // after a stray or cut-short byte survives; a null source gives an empty text.
    const Case cases[] = {
        {"MIDI Out", 128, u"MIDI Out"},
        {"", 128, u""},
        {nullptr, 128, u""},
        {"Vélocité", 128, u"Vélocité"},             // two-byte characters
        {"\xE2\x82\xAC 5", 128, u"\u20AC 5"},       // a three-byte character
        {"a\xF0\x9F\x8E\xB9", 128, u"a\U0001F3B9"}, // a surrogate pair
        {"abcdef", 4, u"abc"},                      // cut, terminated
        {"a\xF0\x9F\x8E\xB9", 3, u"a"},             // a pair is never split
        {"a\xFF"
         "b",
         128,
         u"a\uFFFD"
         "b"}, // a byte that starts nothing
        {"a\xC3"
         "b",
         128,
         u"a\uFFFD"
         "b"},                            // a sequence cut short
        {"\xC0\xAF", 128, u"\uFFFD"},     // an overlong form
        {"\xED\xA0\x80", 128, u"\uFFFD"}, // an encoded surrogate
        {"x", 1, u""},                    // room for the terminator only
    };
    for (const Case& c : cases) {
        char16 buffer[129]; // one unit beyond the largest capacity, to see overruns
        // 0x7777 marks untouched units: an unterminated result would run on into them when read as
        // a u16string, and the unit at buffer[capacity] must still hold it.
        std::fill(std::begin(buffer), std::end(buffer), char16(0x7777));
        // "abcdef" at capacity 4 keeps three letters and the terminator; "a" plus a surrogate pair
        // at capacity 3 keeps only "a", since the pair would take units 1 and 2 and leave none for
        // the terminator.
        const size_t written = utf8ToUtf16(c.source, buffer, c.capacity);
        EXPECT_EQ(std::u16string(buffer), c.expected) << (c.source ? c.source : "(null)");
        // The returned count excludes the terminator.
        EXPECT_EQ(written, c.expected.size());
        EXPECT_EQ(buffer[c.capacity], char16(0x7777)) << "wrote past the capacity";
    }
    char16 untouched = 0x7777;
    // At capacity 0 there is no room even for the terminator, so the single unit must keep its
    // marker.
    EXPECT_EQ(utf8ToUtf16("x", &untouched, 0), 0u);
    EXPECT_EQ(untouched, char16(0x7777));
}

TEST(Vst3Strings, Utf16BecomesUtf8WithinBothBounds) {
    struct Case {
        std::u16string source;
        size_t sourceCapacity;
        size_t capacity;
        std::string expected;
    };
    // Two bounds: sourceCapacity stops reading a source that has no terminator within it, capacity
    // stops writing and includes the terminator.
    const Case cases[] = {
        {u"12.5 ms", 128, 64, "12.5 ms"},
        {u"Vélocité", 128, 64, "Vélocité"},
        {u"a\U0001F3B9", 128, 64, "a\xF0\x9F\x8E\xB9"},
        {u"a\U0001F3B9", 128, 5, "a"}, // a four-byte character that does not fit
        {u"abcdef", 3, 64, "abc"},     // an unterminated source ends at its capacity
        {u"a\xD800"
         "b",
         128, 64,
         "a\xEF\xBF\xBD"
         "b"},                                // a lone high surrogate
        {u"\xDC00", 128, 64, "\xEF\xBF\xBD"}, // a lone low surrogate
        {u"abc", 128, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // 'x' fills the buffer, so an unterminated result or a write past capacity shows in the
        // checks below.
        std::memset(buffer, 'x', sizeof buffer);
        // The "a" plus four-byte character row at capacity 5 would need 1 + 4 + 1 = 6 bytes, so
        // only "a" is written.
        const size_t written = utf16ToUtf8(c.source.c_str(), c.sourceCapacity, buffer, c.capacity);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(written, c.expected.size());
        // Rows with capacity 64 use the whole buffer, leaving no byte past it to check.
        if (c.capacity < sizeof buffer) {
            EXPECT_EQ(buffer[c.capacity], 'x') << "wrote past the capacity";
        }
    }
}

TEST(Vst3Strings, AString128RoundTripsThroughTheArrayHelpers) {
    String128 name;
    // 18 counts UTF-16 units: the en dash is one unit, though three bytes in UTF-8.
    EXPECT_EQ(copyToString(name, "Program 10 – Drums"), 18u);
    char back[128];
    // Back to UTF-8 in a 128-byte array, where the en dash takes three bytes again; the round trip
    // must restore the text exactly.
    copyFromString(back, name);
    EXPECT_STREQ(back, "Program 10 – Drums");
    std::string longName(300, 'n');
    // 300 characters are cut to 127 units, the terminator taking the last of String128's 128.
    EXPECT_EQ(copyToString(name, longName.c_str()), 127u);
    EXPECT_EQ(name[127], 0);
}

} // namespace
