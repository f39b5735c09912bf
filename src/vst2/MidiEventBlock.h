// A VstEvents record with room for `Capacity` MIDI events, as a plug-in hands a whole
// processing block's MIDI to the host in one audioMasterProcessEvents call. The record is
// laid out as the interface's VstEvents, whose pointer array is declared with two entries and
// runs on; its pointers are set once, each to an event of its own, and filling the block
// writes only the four message bytes of the next event. Every other field of an event keeps
// the value it was made with: deltaFrames 0 (the start of the host's block), no flags, no
// note length, offset, detune or release velocity.
//
// The record handed to the host stays as it was handed over until the next `add`: a host
// reads it during the call, and may read it later in the same processing block.
//
// Threads: one owner, which fills it and hands it over (the audio thread).
#pragma once

#include "vst2/VstAbi.h"

#include <cstddef>
#include <cstdint>

namespace vst {

template <int32_t Capacity>
class MidiEventBlock {
    static_assert(Capacity > 2, "more than the two pointers the record declares");

public:
    static constexpr int32_t kCapacity = Capacity;

    MidiEventBlock() {
        record.head.numEvents = 0;
        record.head.reserved = 0;
        for (int32_t i = 0; i < Capacity; ++i) {
            VstMidiEvent& e = events[i];
            e.type = kVstMidiType;
            e.byteSize = static_cast<int32_t>(sizeof(VstMidiEvent) - 2 * sizeof(int32_t));
            slot(i) = reinterpret_cast<VstEvent*>(&e);
        }
    }

    MidiEventBlock(const MidiEventBlock&) = delete;
    MidiEventBlock& operator=(const MidiEventBlock&) = delete;

    int32_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool full() const { return count == Capacity; }

    // Appends a message; false when the block is full.
    bool add(uint8_t status, uint8_t data1, uint8_t data2) {
        if (full()) {
            return false;
        }
        char* bytes = events[count].midiData;
        bytes[0] = static_cast<char>(status);
        bytes[1] = static_cast<char>(data1);
        bytes[2] = static_cast<char>(data2);
        bytes[3] = 0;
        ++count;
        return true;
    }

    // The record with every message added since the last `take`, for the host; the block
    // then counts as empty, and the next `add` starts writing at its first event.
    VstEvents* take() {
        record.head.numEvents = count;
        count = 0;
        return &record.head;
    }

private:
    VstEvent*& slot(int32_t i) { return i < 2 ? record.head.events[i] : record.more[i - 2]; }

    struct Record {
        VstEvents head;
        VstEvent* more[Capacity - 2];
    };
    static_assert(offsetof(Record, more) == offsetof(VstEvents, events) + 2 * sizeof(VstEvent*),
                  "the pointers run on from the declared array without a gap");

    Record record{};
    VstMidiEvent events[Capacity] = {};
    int32_t count = 0;
};

} // namespace vst
