// The bytes of every message, and how messages composed off the audio thread wait for the
// next audio callback. (How a callback's messages reach the host: EventCallsTest.cpp.)
#include "EngineFixture.h"

#include <limits>

using namespace testing_host;
using engine::Path;

namespace {

using MidiOutputTest = EngineFixture;

TEST_F(MidiOutputTest, ComposersWriteTheExactBytes) {
    // Each row is one composed message and the hex bytes the host must receive for it. The fourth
    // byte is 00 in every row.
    struct Row {
        int32_t target; // -100: a note, with `value` as velocity and `note` as the note
        int32_t note;
        double value;
        const char* bytes;
    };
    // Notes wrap, so note 130 arrives as 0x02. Controller values are clamped to 0..127 and lose
    // their fraction: 200 gives 7F, 126.99 gives 7E, and -0.9 gives 00. Pressure 64.7 gives 0x40.
    const Row rows[] = {
        {-100, 60, 100, "90 3C 64 00"},
        {-100, 60, 0, "90 3C 00 00"},
        {-100, 130, 100, "90 02 64 00"},
        {7, 0, 200.0, "B0 07 7F 00"},
        {7, 0, -3.0, "B0 07 00 00"},
        {7, 0, 126.99, "B0 07 7E 00"},
        {7, 0, -0.9, "B0 07 00 00"},
        {0, 0, 10.0, "B0 00 0A 00"},
        {208, 0, 64.7, "D0 40 00 00"},
        {224, 0, 0.0, "E0 00 40 00"},
        {224, 0, 1.0, "E0 40 40 00"},
        {224, 0, -1.0, "E0 40 3F 00"},
        {224, 0, 127.0, "E0 7F 7F 00"},
        {224, 0, 1000.0, "E0 7F 7F 00"},
        {224, 0, -127.0, "E0 00 00 00"},
        {224, 0, -1e300, "E0 00 00 00"},
        {224, 0, 1e300, "E0 7F 7F 00"},
        {224, 0, std::numeric_limits<double>::infinity(), "E0 7F 7F 00"},
        {224, 0, -std::numeric_limits<double>::infinity(), "E0 00 00 00"},
        {224, 0, std::numeric_limits<double>::quiet_NaN(), "E0 00 40 00"},
        {7, 0, std::numeric_limits<double>::quiet_NaN(), "B0 07 00 00"},
    };
    engine::MidiOutput& midi = plugin().midiOutput();
    // Bend bytes are the low then the high seven bits of a 14-bit value. For example, 0.0 gives 00
    // 40 = 8192, the centre. 1.0 gives 40 40 = 8256 and -1.0 gives 40 3F = 8128. At ±127 and
    // beyond, infinities included, the value stops at 7F 7F = 16383 or 00 00 = 0. NaN falls to the
    // centre for a bend but to 00 for a controller.
    for (const Row& r : rows) {
        const bool accepted =
            r.target == -100
                ? midi.sendNote(r.note, static_cast<int32_t>(r.value), Path::kAudioThread)
                : midi.sendToTarget(r.target, r.value, Path::kAudioThread);
        EXPECT_TRUE(accepted);
        // Delivering after every row puts one message in each block, so takeMidi returns only that
        // row's bytes.
        EXPECT_TRUE(midi.deliverBlock());
        EXPECT_EQ(hex(host.takeMidi()), Messages{r.bytes}) << r.target << " " << r.value;
    }
}

TEST_F(MidiOutputTest, VelocityTargetSetsTheOffsetAndSendsNothing) {
    // Target 192 composes no message. The value -5.7 becomes a velocity offset of -5, cut toward
    // zero. deliverBlock then reports false because nothing was handed to the host.
    EXPECT_TRUE(plugin().midiOutput().sendToTarget(192, -5.7, Path::kAudioThread));
    EXPECT_EQ(plugin().midiOutput().velocityOffset(), -5);
    EXPECT_FALSE(plugin().midiOutput().deliverBlock());
    EXPECT_TRUE(host.takeMidi().empty());
}

TEST_F(MidiOutputTest, RefusedEventsAreReportedAsRefused) {
    // A host answer of 0 to the events call is a refusal. The note is still accepted into the
    // block, but deliverBlock passes the refusal on as false.
    host.processEventsAnswer = 0;
    EXPECT_TRUE(plugin().midiOutput().sendNote(60, 100, Path::kAudioThread));
    EXPECT_FALSE(plugin().midiOutput().deliverBlock());
}

TEST(MidiOutputWithoutHostTest, NothingIsSent) {
    // With no host callback, every send and every delivery returns false.
    core::PerformerEffect effect(nullptr);
    EXPECT_FALSE(effect.midiOutput().sendNote(60, 100, Path::kAudioThread));
    EXPECT_FALSE(effect.midiOutput().sendToTarget(7, 1.0, Path::kAudioThread));
    EXPECT_FALSE(effect.midiOutput().deliverBlock());
}

TEST_F(MidiOutputTest, QueuedMessagesLeadTheNextBlockInOrder) {
    engine::MidiOutput& midi = plugin().midiOutput();
    // Queued messages reach the host only with the next audio callback. They come first and in the
    // order composed, ahead of what that callback composes itself: here, key A's Note On for note
    // 60.
    EXPECT_TRUE(midi.sendNote(60, 127, Path::kQueued));
    EXPECT_TRUE(midi.sendToTarget(224, 0.0, Path::kQueued));
    EXPECT_TRUE(midi.sendNote(60, 0, Path::kQueued));
    EXPECT_TRUE(host.takeMidi().empty()) << "nothing reaches the host off the audio thread";
    down(0x41); // A: C3 in the first program
    EXPECT_EQ(block(), (Messages{"90 3C 7F 00", "E0 00 40 00", "90 3C 00 00", "90 3C 7F 00"}));
    // One block empties the queue. The key still held sends its Note On only once.
    EXPECT_TRUE(block().empty());
    up(0x41);
}

TEST_F(MidiOutputTest, SuspendDropsTheQueueAndRefusesUntilResume) {
    engine::MidiOutput& midi = plugin().midiOutput();
    midi.sendNote(61, 127, Path::kQueued);
    // effMainsChanged with 0 suspends and with 1 resumes. The suspend drops the queued Note On for
    // 61, and Note On 62 is refused until the resume.
    host.dispatch(vst::effMainsChanged, 0, 0);
    EXPECT_FALSE(midi.sendNote(62, 127, Path::kQueued));
    host.dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_TRUE(block().empty()) << "no stale note plays on resume";
    midi.sendNote(63, 127, Path::kQueued);
    EXPECT_EQ(block(), Messages{"90 3F 7F 00"});
}

TEST_F(MidiOutputTest, MessagesAtRestWaitAcrossASuspendInOrder) {
    // Only messages that bring something to rest outlive the suspend or are taken during it, and
    // they keep the order composed. Of the four queued here, Note Off 60 and the bend centre are
    // kept. Note On 61 and controller 1 at 5 are dropped.
    engine::MidiOutput& midi = plugin().midiOutput();
    // Queued in the run that the suspend ends.
    midi.sendNote(61, 127, Path::kQueued);
    midi.sendNote(60, 0, Path::kQueued);
    midi.sendToTarget(1, 5.0, Path::kQueued);
    midi.sendToTarget(224, 0.0, Path::kQueued);
    host.dispatch(vst::effMainsChanged, 0, 0);
    // Composed while suspended.
    struct Row {
        bool note;
        int32_t target; // or the note
        double value;   // or the velocity
        bool taken;
    };
    // While suspended, Note Off 61, pressure 0 and controller 7 at 0 are taken. Note On 62, a bend
    // of 1.0 and controller 7 at 3 are refused.
    const Row whileSuspended[] = {
        {true, 62, 127, false},   {true, 61, 0, true},   {false, 208, 0.0, true},
        {false, 224, 1.0, false}, {false, 7, 0.0, true}, {false, 7, 3.0, false},
    };
    for (const Row& r : whileSuspended) {
        const bool taken =
            r.note ? midi.sendNote(r.target, static_cast<int32_t>(r.value), Path::kQueued)
                   : midi.sendToTarget(r.target, r.value, Path::kQueued);
        EXPECT_EQ(taken, r.taken) << r.target << " " << r.value;
    }
    EXPECT_TRUE(block().empty()) << "a host that processes while suspended gets nothing yet";
    host.dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_EQ(block(), (Messages{"90 3C 00 00", "E0 00 40 00", "90 3D 00 00", "D0 00 00 00",
                                 "B0 07 00 00"}));
    EXPECT_TRUE(block().empty());
}

TEST_F(MidiOutputTest, ReleasesWhileSuspendedComeToRestAfterResume) {
    // A piano note and a left-button drag of 10 pixels upward give Note On 60 and a bend of 9262.
    // Their Note Off and bend centre are composed while suspended and must arrive after the
    // resume, in that order.
    setNotified(core::kParamMouseOn, 1.0f);
    headless::setCursor(400, 300);
    plugin().pianoNoteOn(60);
    down(platform::kVkLeftButton);
    plugin().pollMouse();
    headless::setCursor(400, 290);
    plugin().pollMouse();
    EXPECT_EQ(block(), (Messages{"90 3C 7F 00", "E0 2E 48 00"}));
    host.dispatch(vst::effMainsChanged, 0, 0);
    plugin().pianoNoteOff(60);
    up(platform::kVkLeftButton);
    plugin().pollMouse();
    host.dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_EQ(block(), (Messages{"90 3C 00 00", "E0 00 40 00"}));
    EXPECT_TRUE(block().empty());
}

TEST(MidiQueueBeforeResumeTest, NothingIsQueuedBeforeTheFirstResume) {
    TestHost host;
    // The host is loaded through load(false), and a queued send is expected to be refused because
    // no resume has come yet.
    ASSERT_NE(host.load(false), nullptr);
    EXPECT_FALSE(host.plugin().midiOutput().sendNote(60, 127, Path::kQueued));
}

TEST_F(MidiOutputTest, FullQueueKeepsRoomForNoteOffs) {
    engine::MidiOutput& midi = plugin().midiOutput();
    // Note Ons may fill only the capacity minus the reserve. The last kRestReserve slots stay open
    // for rest messages such as Note Offs, so a full queue can still end notes.
    const uint32_t noteOnRoom =
        engine::MidiOutput::kQueueCapacity - engine::MidiOutput::kRestReserve;
    for (uint32_t i = 0; i < noteOnRoom; ++i) {
        ASSERT_TRUE(midi.sendNote(static_cast<int32_t>(i % 128), 1, Path::kQueued)) << i;
    }
    EXPECT_FALSE(midi.sendNote(5, 5, Path::kQueued)) << "a Note On may not take the reserve";
    EXPECT_FALSE(midi.sendToTarget(1, 64.0, Path::kQueued));
    for (uint32_t i = 0; i < engine::MidiOutput::kRestReserve; ++i) {
        ASSERT_TRUE(midi.sendNote(static_cast<int32_t>(i), 0, Path::kQueued)) << i;
    }
    EXPECT_FALSE(midi.sendToTarget(224, 0.0, Path::kQueued)) << "now the queue is full";
    Messages delivered = block();
    ASSERT_EQ(delivered.size(), engine::MidiOutput::kQueueCapacity);
    EXPECT_EQ(delivered.front(), "90 00 01 00");
    // Both loops give note numbers that wrap at 128. Slot noteOnRoom - 1 holding note 7F and the
    // last slot holding Note Off 7F therefore require noteOnRoom and kRestReserve each to leave
    // 127 after division by 128.
    EXPECT_EQ(delivered[noteOnRoom - 1], "90 7F 01 00");
    EXPECT_EQ(delivered.back(), "90 7F 00 00");
    // One block empties the whole queue, so a Note On is accepted again.
    EXPECT_TRUE(midi.sendNote(5, 5, Path::kQueued));
}

TEST(MidiRestTest, MessagesThatBringSomethingBackToRest) {
    using engine::isRest;
    using engine::noteMessage;
    using engine::targetMessage;
    // A message is at rest when it is a note with velocity 0, a controller or pressure at 0, or a
    // bend at 0.0, its centre.
    EXPECT_TRUE(isRest(noteMessage(60, 0)));
    EXPECT_FALSE(isRest(noteMessage(60, 1)));
    EXPECT_TRUE(isRest(targetMessage(7, 0.0)));
    EXPECT_FALSE(isRest(targetMessage(7, 3.0)));
    EXPECT_TRUE(isRest(targetMessage(208, 0.0)));
    EXPECT_TRUE(isRest(targetMessage(224, 0.0)));
    EXPECT_FALSE(isRest(targetMessage(224, 1.0)));
}

} // namespace
