// How a block's MIDI reaches the host: everything one audio callback sends goes in a single
// audioMasterProcessEvents call, in order, so that hosts which keep only the last call of a
// block get every message as well as hosts which keep every call. No call is made when there
// is nothing to send, and none outside processReplacing.
#include "EngineFixture.h"

using namespace testing_host;
using engine::Path;

namespace {

constexpr int kA = 0x41; // C3 in "Single manual"
constexpr int kS = 0x53; // D3
constexpr int kD = 0x44; // E3
constexpr int kF = 0x46; // F3
constexpr int kG = 0x47; // G3
constexpr int kSpace = 0x20;
constexpr int kLeftButton = platform::kVkLeftButton;

using Habit = TestHost::EventHabit;

class EventCallsTest : public EngineFixture, public ::testing::WithParamInterface<Habit> {
protected:
    void SetUp() override {
        host.eventHabit = GetParam();
        EngineFixture::SetUp();
        setNotified(core::kParamMouseOn, 1.0f);
        headless::setCursor(400, 300);
        host.takeCalls();
    }

    // One callback: its messages, which must have come in one call.
    Messages oneCallBlock() {
        host.takeCalls();
        Messages got = block();
        EXPECT_EQ(host.callsWith(vst::audioMasterProcessEvents).size(), got.empty() ? 0u : 1u);
        return got;
    }

    void TearDown() override { EXPECT_EQ(host.eventCallsOutsideProcessing(), 0); }
};

TEST_P(EventCallsTest, KeysChangingTogetherArriveWhole) {
    down(kA);
    down(kSpace);
    EXPECT_EQ(oneCallBlock(), (Messages{"90 3C 7F 00", "B0 40 7F 00"}));
    up(kA);
    up(kSpace);
    EXPECT_EQ(oneCallBlock(), (Messages{"90 3C 00 00", "B0 40 00 00"}));

    for (int key : {kG, kF, kD, kS, kA}) {
        down(key);
    }
    EXPECT_EQ(oneCallBlock(), (Messages{"90 3C 7F 00", "90 3E 7F 00", "90 40 7F 00", "90 41 7F 00",
                                        "90 43 7F 00"}));
    for (int key : {kA, kS, kD, kF, kG}) {
        up(key);
    }
    EXPECT_EQ(oneCallBlock(), (Messages{"90 3C 00 00", "90 3E 00 00", "90 40 00 00", "90 41 00 00",
                                        "90 43 00 00"}));
}

TEST_P(EventCallsTest, AReleaseAndAPressInOneBlock) {
    down(kS);
    EXPECT_EQ(oneCallBlock(), Messages{"90 3E 7F 00"});
    up(kS);
    down(kA);
    EXPECT_EQ(oneCallBlock(), (Messages{"90 3C 7F 00", "90 3E 00 00"})) << "in key order";
    up(kA);
    EXPECT_EQ(oneCallBlock(), Messages{"90 3C 00 00"}) << "no note hangs";
}

TEST_P(EventCallsTest, OtherThreadsMessagesLeadTheKeysInOneCall) {
    plugin().pianoNoteOn(72);
    down(kA);
    EXPECT_EQ(oneCallBlock(), (Messages{"90 48 7F 00", "90 3C 7F 00"}));
    plugin().pianoNoteOff(72);
    up(kA);
    EXPECT_EQ(oneCallBlock(), (Messages{"90 48 00 00", "90 3C 00 00"}));
}

TEST_P(EventCallsTest, MouseAndKeysInOneCall) {
    down(kLeftButton);
    plugin().pollMouse();
    headless::setCursor(400, 290);
    plugin().pollMouse();
    down(kA);
    EXPECT_EQ(oneCallBlock(), (Messages{"E0 2E 48 00", "90 3C 7F 00"})) << "travel, then keys";
    up(kLeftButton);
    plugin().pollMouse();
    down(kS);
    EXPECT_EQ(oneCallBlock(), (Messages{"E0 00 40 00", "90 3E 7F 00"})) << "release, then keys";
    up(kA);
    up(kS);
    EXPECT_EQ(oneCallBlock(), (Messages{"90 3C 00 00", "90 3E 00 00"}));
}

TEST_P(EventCallsTest, NothingToSendMakesNoCall) {
    EXPECT_TRUE(oneCallBlock().empty());
    down(kA);
    oneCallBlock();
    EXPECT_TRUE(oneCallBlock().empty()) << "a key held down sends nothing more";
    plugin().pianoNoteOn(72); // queued: nothing goes out before the next callback
    EXPECT_TRUE(host.callsWith(vst::audioMasterProcessEvents).empty());
    up(kA);
    plugin().pianoNoteOff(72);
    oneCallBlock();
}

INSTANTIATE_TEST_SUITE_P(Hosts, EventCallsTest,
                         ::testing::Values(Habit::kKeepEveryCall, Habit::kKeepLastCallOfBlock),
                         [](const ::testing::TestParamInfo<Habit>& info) {
                             return info.param == Habit::kKeepEveryCall ? "KeepEveryCall"
                                                                        : "KeepLastCallOfBlock";
                         });

// The record as the interface defines it: the count, then one pointer per event, each a MIDI
// event at the start of the host's block with only its four message bytes set.
TEST(EventRecordTest, EveryEventOfTheCallIsWhole) {
    TestHost host;
    ASSERT_NE(host.load(), nullptr);
    std::vector<std::string> problems;
    int32_t seen = 0;
    host.inspectEvents = [&](const vst::VstEvents& events) {
        seen = events.numEvents;
        if (events.reserved != 0) {
            problems.push_back("reserved");
        }
        for (int32_t i = 0; i < events.numEvents; ++i) {
            const auto& e = *reinterpret_cast<const vst::VstMidiEvent*>(events.events[i]);
            if (e.type != vst::kVstMidiType || e.byteSize != 24 || e.deltaFrames != 0 ||
                e.flags != 0 || e.noteLength != 0 || e.noteOffset != 0 || e.midiData[3] != 0 ||
                e.detune != 0 || e.noteOffVelocity != 0 || e.reserved1 != 0 || e.reserved2 != 0) {
                problems.push_back("event " + std::to_string(i));
            }
        }
    };
    for (int key : {kA, kS, kD}) {
        headless::setKeyDown(key, true);
    }
    host.process();
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(hex(host.takeMidi()), (Messages{"90 3C 7F 00", "90 3E 7F 00", "90 40 7F 00"}));
    const auto calls = host.callsWith(vst::audioMasterProcessEvents);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_EQ(calls[0].value, 0);
    EXPECT_EQ(calls[0].opt, 0.0f);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// More than a block holds is never reached through the engines (see kBlockCapacity); should
// it happen, the rest goes in a second call, in order, and nothing is dropped.
TEST(EventBlockOverflowTest, TheRestFollowsInASecondCall) {
    TestHost host;
    ASSERT_NE(host.load(), nullptr);
    engine::MidiOutput& midi = host.plugin().midiOutput();
    host.takeCalls();
    const uint32_t total = engine::MidiOutput::kBlockCapacity + 3;
    for (uint32_t i = 0; i < total; ++i) {
        ASSERT_TRUE(midi.sendNote(static_cast<int32_t>(i % 128), 1, Path::kAudioThread));
    }
    EXPECT_TRUE(midi.deliverBlock());
    EXPECT_EQ(host.callsWith(vst::audioMasterProcessEvents).size(), 2u);
    const std::vector<MidiBytes> got = host.takeMidi();
    ASSERT_EQ(got.size(), total);
    for (uint32_t i = 0; i < total; ++i) {
        ASSERT_EQ(got[i][1], i % 128) << i;
    }
    EXPECT_FALSE(midi.deliverBlock()) << "nothing left";
}

} // namespace
