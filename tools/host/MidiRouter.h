// Passes the plug-in's MIDI on. The host callback hands each message to receive() on the
// audio thread, which only pushes it into a lock-free ring; a thread of the router's own
// takes it out and passes it on in order: to the MIDI output port
// when one is open (whose driver may make it wait), to the host's record of sounding notes,
// and to a list that the main thread takes for the monitor.
//
// The router's thread sleeps until the audio clock, after a block, wakes it (wake) if
// anything arrived since the last wake, from the audio thread or any other: an idle host then
// costs almost no wake-ups of its own, where polling every millisecond cost a thousand a
// second. Without a wake it still looks every kIdleLook, for a message handed over while the
// clock does not run.
//
// Threads: receive on any thread (the audio thread); wake on the audio clock's thread after
// processReplacing has returned; everything else on the main thread.
#pragma once

#include "MidiPort.h"
#include "MidiRing.h"
#include "PluginLoader.h"
#include "SoundingNotes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

// A channel message (Note Off to Pitch Bend) moved to `channel` (0-15); system messages as
// they are.
MidiBytes moveToChannel(const MidiBytes& bytes, int channel);

class MidiRouter : public MidiSink {
public:
    // `port` may be null: the host is then a monitor only. It must outlive the router, or
    // its use by the router.
    explicit MidiRouter(MidiSender* port);
    ~MidiRouter();
    MidiRouter(const MidiRouter&) = delete;
    MidiRouter& operator=(const MidiRouter&) = delete;

    void receive(const MidiRecord& midi) override;

    // Wakes the router's thread if anything arrived since the last wake. Takes a lock only
    // then, and never inside processReplacing.
    void wake();

    void start();
    void stop(); // returns once everything received so far has been passed on

    // Passes on, now, everything received so far (the thread may still run).
    void flush();

    // Passes on what has arrived, then answers what is left sounding (a Note Off for every
    // note, the sustain pedal up) as messages from the host at `sampleTime`, through the same
    // port and monitor. For the way out, once the plug-in no longer processes. Answers how
    // many messages the host sent.
    int releaseSounding(int64_t sampleTime);

    // Passes on what has arrived, ends what sounds on the current port (a Note Off for every
    // note, the sustain pedal up, at `sampleTime`), then sends everything to `newPort` (null:
    // none). The old port is no longer used once this returns. Answers how many messages
    // ended what sounded.
    int switchPort(MidiSender* newPort, int64_t sampleTime);

    // The channel (0-15) every channel message goes out on. A change ends what sounds on the
    // old channel first, as switchPort does; answers how many messages that took.
    int setChannel(int channel, int64_t sampleTime);
    int channel();

    // The messages passed on since the last call, in order.
    std::vector<MidiRecord> takeMonitored();

    uint32_t dropped() const { return ring.droppedCount(); }

private:
    void run();
    void passOnWaiting();                            // under passMutex
    void passOn(MidiRecord record, bool fromPlugin); // the host's own answers keep their channel
    int endSounding(int64_t sampleTime);             // under passMutex

    MidiSender* port; // guarded by passMutex, as is outputChannel
    int outputChannel = 0;
    MidiRing ring;
    std::mutex passMutex; // one taker of the ring at a time: the router's thread or the main one
    SoundingNotes sounding;
    std::mutex monitorMutex;
    std::vector<MidiRecord> monitored;
    std::atomic<bool> running{false};
    std::atomic<bool> arrived{false}; // set by receive, taken by wake
    std::mutex wakeMutex;
    std::condition_variable wakeSignal;
    bool woken = false; // guarded by wakeMutex
    std::thread thread;
};

} // namespace host
