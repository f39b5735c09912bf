#include "engine/MidiOutput.h"

#include "groups/Saturating.h"
#include "groups/Truncate.h"

namespace engine {

using groups::clampInt;
using groups::subtractSaturated;
using groups::truncateToInt;

namespace {
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xB0;
constexpr int32_t kBendCentre = 8192;
constexpr int32_t kBendMax = 0x3FFF;
} // namespace

MidiMessage noteMessage(int32_t note, int32_t velocity) {
    return {kNoteOn, static_cast<uint8_t>(note & 0x7F), static_cast<uint8_t>(velocity & 0x7F)};
}

MidiMessage targetMessage(int32_t target, double value) {
    if (target == kTargetPitchBend) {
        // 8192 - truncate(value x -8192/127): value 127 reaches full bend up, -127 full down.
        int32_t bend = subtractSaturated(kBendCentre, truncateToInt(value * (-8192.0 / 127.0)));
        bend = clampInt(bend, 0, kBendMax);
        return {static_cast<uint8_t>(kTargetPitchBend), static_cast<uint8_t>(bend & 0x7F),
                static_cast<uint8_t>((bend >> 7) & 0x7F)};
    }
    const auto n = static_cast<uint8_t>(clampInt(truncateToInt(value), 0, 127));
    if (target == kTargetPressure) {
        return {static_cast<uint8_t>(kTargetPressure), n, 0};
    }
    return {kControlChange, static_cast<uint8_t>(target & 0x7F), n};
}

MidiMessage onChannel(MidiMessage message, int32_t channel) {
    message.status = static_cast<uint8_t>((message.status & 0xF0) | (channel & 0x0F));
    return message;
}

bool isRest(MidiMessage m) {
    switch (m.status & 0xF0) {
    case kNoteOn:
    case kControlChange:
        return m.data2 == 0;
    case kTargetPressure:
        return m.data1 == 0;
    case kTargetPitchBend:
        return m.data1 == 0 && m.data2 == 0x40; // the centre, 8192
    default:
        return false;
    }
}

MidiOutput::MidiOutput(HostLink* link) : host(link) {}

bool MidiOutput::sendNote(int32_t note, int32_t velocity, Path path, int32_t on) {
    const MidiMessage message = noteMessage(note, velocity);
    if (on == kPanelChannel) {
        on = channel();
        if (path == Path::kQueued) {
            std::atomic<int8_t>& started = queuedNotes[message.data1];
            if (message.data2 != 0) {
                started.store(static_cast<int8_t>(on | kQueuedSounding), std::memory_order_relaxed);
            } else {
                on = started.fetch_and(static_cast<int8_t>(~kQueuedSounding),
                                       std::memory_order_relaxed) &
                     0x0F;
            }
        }
    }
    return send(onChannel(message, on), path);
}

bool MidiOutput::sendToTarget(int32_t target, double value, Path path, int32_t on) {
    if (target == kTargetVelocity) {
        offset.store(truncateToInt(value), std::memory_order_relaxed);
        return true;
    }
    return send(onChannel(targetMessage(target, value), on == kPanelChannel ? channel() : on),
                path);
}

bool MidiOutput::send(MidiMessage message, Path path) {
    return path == Path::kAudioThread ? sendNow(message) : post(message);
}

bool MidiOutput::sendNow(MidiMessage message) {
    if (!host) {
        return false;
    }
    if (blockSize == static_cast<int32_t>(kBlockCapacity)) {
        // Beyond kBlockCapacity, which no callback reaches: the host gets what came so far,
        // and the rest follows in another call, in order.
        deliverBlock();
    }
    block[blockSize++] = message;
    return true;
}

bool MidiOutput::deliverBlock() {
    if (blockSize == 0) {
        return false;
    }
    const int32_t count = blockSize;
    blockSize = 0;
    return host->sendMidi(block, count);
}

bool MidiOutput::post(MidiMessage message) {
    std::lock_guard<std::mutex> lock(postMutex);
    if (!running.load(std::memory_order_relaxed) && !isRest(message)) {
        return false;
    }
    // When the audio thread falls far behind, the last slots are kept for messages that
    // bring something back to rest, so that a note-off or a release's zero is never lost
    // behind the Note On it answers.
    const uint32_t t = tail.load(std::memory_order_relaxed);
    const uint32_t used = t - head.load(std::memory_order_acquire);
    const uint32_t limit = isRest(message) ? kQueueCapacity : kQueueCapacity - kRestReserve;
    if (used >= limit) {
        return false;
    }
    slots[t % kQueueCapacity] = {message, epoch.load(std::memory_order_relaxed)};
    tail.store(t + 1, std::memory_order_release);
    return true;
}

void MidiOutput::deliverQueued() {
    if (!running.load(std::memory_order_acquire)) {
        return;
    }
    const uint32_t end = tail.load(std::memory_order_acquire);
    const uint32_t current = epoch.load(std::memory_order_acquire);
    uint32_t h = head.load(std::memory_order_relaxed);
    for (; h != end; ++h) {
        const Slot& slot = slots[h % kQueueCapacity];
        if (slot.epoch == current || isRest(slot.message)) {
            sendNow(slot.message);
        }
    }
    head.store(h, std::memory_order_release);
}

void MidiOutput::endQueuedNotes() {
    for (int32_t note = 0; note < 128; ++note) {
        int8_t started = queuedNotes[note].load(std::memory_order_relaxed);
        // Its own note-off, should it still come, goes to the same channel again.
        if ((started & kQueuedSounding) != 0 &&
            queuedNotes[note].compare_exchange_strong(
                started, static_cast<int8_t>(started & ~kQueuedSounding),
                std::memory_order_relaxed)) {
            sendNow(onChannel(noteMessage(note, 0), started & 0x0F));
        }
    }
}

void MidiOutput::start() {
    std::lock_guard<std::mutex> lock(postMutex);
    running.store(true, std::memory_order_release);
}

void MidiOutput::stop() {
    std::lock_guard<std::mutex> lock(postMutex);
    running.store(false, std::memory_order_release);
    // Whatever is still queued belongs to the run that ends here: a new epoch makes the
    // audio thread drop all but its messages at rest, without touching the slots from this
    // thread.
    epoch.fetch_add(1, std::memory_order_release);
}

} // namespace engine
