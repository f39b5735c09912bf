// The events of one audioMasterProcessEvents call, as the test hosts read them: each event's
// header fields and, for a MIDI event, its four bytes. One reading for every host callback of
// the tests, whatever it then keeps (bytes, texts, counts, notes sounding).
//
// Threads: whichever thread the plug-in calls its host on; nothing here is shared.
#pragma once

#include "vst2/VstAbi.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace block_midi {

using Bytes = std::array<uint8_t, 4>; // status, data 1, data 2, the fourth byte

struct Event {
    int32_t type;        // kVstMidiType (1) for MIDI
    int32_t byteSize;    // 24 for MIDI
    int32_t deltaFrames; // sample offset within the block
    Bytes bytes;         // a MIDI event's bytes; zeros for any other event
    bool isMidi() const { return type == vst::kVstMidiType; }
};

// Calls `each(const Event&)` for every event of `events` (the call's pointer argument), in
// order. A null record or a null event is passed over.
template <typename Each>
void forEachEvent(const void* events, Each&& each) {
    const auto* record = static_cast<const vst::VstEvents*>(events);
    if (!record) {
        return;
    }
    for (int32_t i = 0; i < record->numEvents; ++i) {
        const vst::VstEvent* event = record->events[i];
        if (!event) {
            continue;
        }
        Event e{event->type, event->byteSize, event->deltaFrames, {}};
        if (e.isMidi()) {
            const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
            for (size_t b = 0; b < e.bytes.size(); ++b) {
                e.bytes[b] = static_cast<uint8_t>(midi->midiData[b]);
            }
        }
        each(e);
    }
}

// The first `count` bytes in hexadecimal, separated by spaces: "90 3C 7F".
inline std::string hexText(const Bytes& bytes, size_t count) {
    std::string text;
    for (size_t b = 0; b < count && b < bytes.size(); ++b) {
        char hex[4];
        std::snprintf(hex, sizeof hex, b == 0 ? "%02X" : " %02X", bytes[b]);
        text += hex;
    }
    return text;
}

} // namespace block_midi
