/*
 * Turns router records into monitor lines, collapsing runs of identical messages. last and repeats
 * persist between calls, so a run spanning batches still collapses, and its count line only
 * appears once a different message arrives.
 */
#include "MonitorText.h"

#include "MidiText.h"

#include <cstdio>

namespace host {

std::vector<std::string> MonitorText::lines(const std::vector<MidiRecord>& records) {
    std::vector<std::string> out;
    for (const MidiRecord& midi : records) {
        // A repeats value of -1 means no message has been seen yet; the time is not compared.
        if (repeats >= 0 && midi.bytes == last.bytes && midi.type == last.type) {
            ++repeats;
            continue;
        }
        for (std::string& line : endRun()) {
            out.push_back(std::move(line));
        }
        // For example, 96000 samples at a rate of 48000 prints as 2.000.
        const double seconds = static_cast<double>(midi.sampleTime + midi.deltaFrames) / rate;
        char time[32];
        std::snprintf(time, sizeof(time), "%9.3f  ", seconds);
        out.push_back(time + (midi.type == vst::kVstMidiType
                                  ? formatMidi(midi.bytes)
                                  : "an event of type " + std::to_string(midi.type)));
        last = midi;
        repeats = 0;
    }
    return out;
}

std::vector<std::string> MonitorText::endRun() {
    std::vector<std::string> out;
    if (repeats > 0) {
        out.push_back("           (the same, " + std::to_string(repeats) + " more times)");
    }
    repeats = -1;
    return out;
}

} // namespace host
