// The lines of the host's MIDI monitor, the same in its window and on standard output: one
// per message, "    1.234  90 3C 7F 00  Note On  C3 vel 127", timed by the audio clock
// (samples processed before the message's block, plus its offset in the block). A held mouse
// button sends its value on every audio callback: a run of identical messages shows as its
// first line, and a count line when the run ends.
//
// Threads: the main thread.
#pragma once

#include "PluginLoader.h"

#include <string>
#include <vector>

namespace host {

class MonitorText {
public:
    explicit MonitorText(double sampleRate) : rate(sampleRate) {}

    // The lines these messages add, in order.
    std::vector<std::string> lines(const std::vector<MidiRecord>& records);
    // The count line of the run in progress, if it has repeats; the next message starts anew.
    std::vector<std::string> endRun();

private:
    double rate;
    MidiRecord last{};
    int repeats = -1; // -1: no run in progress
};

} // namespace host
