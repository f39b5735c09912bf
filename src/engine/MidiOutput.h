// Every MIDI message the plug-in produces leaves through here, and only the audio thread
// hands messages to the host: everything one audio callback sends collects in a block of
// plain messages, which goes to the host through its HostLink in a single call at the end of
// the callback, in the order composed (the VST 2.x edition makes it one
// audioMasterProcessEvents call).
// Hosts may keep only the last call of a processing block, or copy each call's events into a
// buffer that the next call replaces; a block handed over whole reaches every host whole.
//
// Messages composed on any other thread (the on-screen piano, the zeros of a mouse-button
// release) are never handed to the host from that thread: they wait in a bounded queue and
// lead the next audio callback's block, in the order they were composed. Hosts treat
// handing MIDI over as part of processing, and a call racing the audio thread's own
// would corrupt a host's event buffer.
//
// A suspend ends a run. Messages that bring something to rest (a note-off, a controller or
// pressure at 0, the bend centre) outlive it: those queued before the suspend and those
// composed while suspended wait and lead the first audio callback after resume, in order,
// so no note hangs and no controller stays off its rest. Everything else queued before the
// suspend is dropped and everything else composed while suspended is refused, so nothing
// stale starts on resume.
//
// Threads: the kAudioThread path, deliverQueued and deliverBlock on the audio thread only,
// which never waits and never allocates (the event block is part of this object); post on
// any other thread (posters serialise among themselves on a mutex the audio thread never
// touches); start and stop on the host's dispatcher thread.
#pragma once

#include "engine/HostLink.h"
#include "engine/MidiTarget.h"
#include "engine/PanelGroup.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace engine {

// Note On on channel 1; velocity 0 is the note-off. Note and velocity keep their low 7 bits.
MidiMessage noteMessage(int32_t note, int32_t velocity);
// `message` on channel `channel` (0-15 for channels 1-16).
MidiMessage onChannel(MidiMessage message, int32_t channel);

// The message for a target other than kTargetVelocity: Channel Pressure, Pitch Bend or a
// Control Change, with the value truncated toward zero and clamped to its range.
MidiMessage targetMessage(int32_t target, double value);

// True for a message that brings a note or control back to rest: a note-off, a controller
// or pressure at 0, pitch bend at its centre.
bool isRest(MidiMessage message);

// Where a message is composed, and so how it reaches the host.
enum class Path {
    kAudioThread, // inside processReplacing: into the callback's block, to the host at its end
    kQueued,      // any other thread: at the start of the next audio callback
};

class MidiOutput {
public:
    static constexpr uint32_t kQueueCapacity = 1024; // a power of two
    static constexpr uint32_t kRestReserve = 128;    // slots only messages at rest may take

    // What one audio callback can send at most, and so the size of its event block: the
    // whole queue (posts beyond kQueueCapacity are refused), the mouse (per button and axis,
    // the rest of a target the axis left, then the travel) and the 62 keys (a key changes
    // state at most once per scan and sends at most one message for it, and a panic ends
    // each key's note and sends three messages of its own). The mouse and keyboard engines check
    // their shares at compile time. Should a callback ever send more, the rest follows in a second
    // call, in order.
    static constexpr uint32_t kMouseMessagesPerBlock = 2 * 2 * 2;
    static constexpr uint32_t kKeyMessagesPerBlock = 2 * 62 + 3;
    static constexpr uint32_t kBlockCapacity =
        kQueueCapacity + kMouseMessagesPerBlock + kKeyMessagesPerBlock;

    // Null `host`: there is no host, and nothing is sent.
    explicit MidiOutput(HostLink* host);

    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // The channel of messages composed without one: the panel's (channel 1 before `follow`).
    static constexpr int32_t kPanelChannel = -1;
    void follow(const PanelGroup& panelGroup) { panel = &panelGroup; }
    // 0-15; any thread.
    int32_t channel() const { return panel ? panel->midiChannel() : 0; }

    // Composers, on `channel` (0-15), or the panel's. True when the message joined the audio
    // thread's block (kAudioThread; false without a host) or was queued (kQueued).
    // kTargetVelocity sets `velocityOffset` and answers true without a message. A queued
    // note-off on the panel's channel goes where the queued Note On of its note went (the
    // on-screen piano's notes end where they started).
    bool sendNote(int32_t note, int32_t velocity, Path path, int32_t channel = kPanelChannel);
    bool sendToTarget(int32_t target, double value, Path path, int32_t channel = kPanelChannel);

    // Audio thread, at the start of each callback: puts every queued message in the block.
    // While suspended it takes nothing: the messages at rest wait for the resume.
    void deliverQueued();
    // Audio thread, in a panic: a note-off for every note that another thread started on
    // the panel's channel and has not ended, on its channel.
    void endQueuedNotes();
    // Audio thread, at the end of each callback: hands the block to the host in one call, if
    // it holds anything. True when the host accepted it; false when it refused or there was
    // nothing to send.
    bool deliverBlock();

    void start(); // resume: the queue takes every message and is delivered again
    void stop();  // suspend: only messages at rest survive and are taken, until resume

    int32_t velocityOffset() const { return offset.load(std::memory_order_relaxed); }
    void clearVelocityOffset() { offset.store(0, std::memory_order_relaxed); }

private:
    bool send(MidiMessage message, Path path);
    bool sendNow(MidiMessage message);
    bool post(MidiMessage message);

    struct Slot {
        MidiMessage message;
        uint32_t epoch; // the run (resume) it was queued in; of older runs only rest is sent
    };

    HostLink* host;
    const PanelGroup* panel = nullptr;
    // Per note: the channel of its last queued Note On (bits 0-3) and whether it sounds
    // (kQueuedSounding); written by the posting threads, and by a panic.
    static constexpr int8_t kQueuedSounding = 0x10;
    std::atomic<int8_t> queuedNotes[128] = {};
    MidiMessage block[kBlockCapacity] = {}; // audio thread only
    int32_t blockSize = 0;
    std::atomic<int32_t> offset{0};

    std::mutex postMutex;
    std::atomic<bool> running{false}; // written under postMutex, read by the audio thread
    Slot slots[kQueueCapacity] = {};
    std::atomic<uint32_t> head{0}; // next slot to deliver; written by the audio thread
    std::atomic<uint32_t> tail{0}; // next slot to fill; written under postMutex
    std::atomic<uint32_t> epoch{0};
};

} // namespace engine
