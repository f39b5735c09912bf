// Every MIDI message the plug-in produces leaves through here. Messages composed on the
// audio thread (the key scan, held mouse buttons) are handed to the host at once through
// the audio thread's own event block. Messages composed on any other thread (the on-screen
// piano, the zeros of a mouse-button release) are never handed to the host from that
// thread: they wait in a bounded queue that the next audio callback delivers first, in the
// order they were composed. Hosts treat audioMasterProcessEvents as part of processing, and
// a call racing the audio thread's own would corrupt a host's event buffer.
//
// A suspend ends a run. Messages that bring something to rest (a note-off, a controller or
// pressure at 0, the bend centre) outlive it: those queued before the suspend and those
// composed while suspended wait and lead the first audio callback after resume, in order,
// so no note hangs and no controller stays off its rest. Everything else queued before the
// suspend is dropped and everything else composed while suspended is refused, so nothing
// stale starts on resume.
//
// Threads: sendNow and deliverQueued on the audio thread only, which never waits and never
// allocates; post on any other thread (posters serialise among themselves on a mutex the
// audio thread never touches); start and stop on the host's dispatcher thread.
#pragma once

#include "engine/MidiTarget.h"
#include "vst/AudioEffectX.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace engine {

struct MidiMessage {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

// Note On on channel 1; velocity 0 is the note-off. Note and velocity keep their low 7 bits.
MidiMessage noteMessage(int32_t note, int32_t velocity);

// The message for a target other than kTargetVelocity: Channel Pressure, Pitch Bend or a
// Control Change, with the value truncated toward zero and clamped to its range.
MidiMessage targetMessage(int32_t target, double value);

// True for a message that brings a note or control back to rest: a note-off, a controller
// or pressure at 0, pitch bend at its centre.
bool isRest(MidiMessage message);

// Where a message is composed, and so how it reaches the host.
enum class Path {
    kAudioThread, // inside processReplacing: straight to the host
    kQueued,      // any other thread: at the start of the next audio callback
};

class MidiOutput {
public:
    static constexpr uint32_t kQueueCapacity = 1024; // a power of two
    static constexpr uint32_t kRestReserve = 128;    // slots only messages at rest may take

    explicit MidiOutput(vst::AudioEffectX& effect);

    MidiOutput(const MidiOutput&) = delete;
    MidiOutput& operator=(const MidiOutput&) = delete;

    // Composers. True when the host accepted the message (kAudioThread) or it was queued
    // (kQueued). kTargetVelocity sets `velocityOffset` and answers true without a message.
    bool sendNote(int32_t note, int32_t velocity, Path path);
    bool sendToTarget(int32_t target, double value, Path path);

    // Audio thread, at the start of each callback: hands every queued message to the host.
    // While suspended it hands over nothing: the messages at rest wait for the resume.
    void deliverQueued();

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

    vst::AudioEffectX& effect;
    vst::VstEvents events{};
    vst::VstMidiEvent event{};
    std::atomic<int32_t> offset{0};

    std::mutex postMutex;
    std::atomic<bool> running{false}; // written under postMutex, read by the audio thread
    Slot slots[kQueueCapacity] = {};
    std::atomic<uint32_t> head{0}; // next slot to deliver; written by the audio thread
    std::atomic<uint32_t> tail{0}; // next slot to fill; written under postMutex
    std::atomic<uint32_t> epoch{0};
};

} // namespace engine
