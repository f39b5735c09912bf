// The standalone host's command line. Its choices override the remembered settings for one
// run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    std::string dll;           // empty: zabrin.dll next to the host or in the build tree
    double sampleRate = 48000; // Hz
    int32_t blockSize = 128;   // frames per processReplacing call
    double seconds = 0;        // stop after this long; 0 runs until Ctrl+C
    bool demo = false;         // play the scripted session, then stop
    bool print = false;        // the MIDI on standard output too, not only in the window
    bool info = false;         // print what the plug-in declares at start
    std::string midiOut;       // a MIDI output port's name or number; empty: as remembered
    int channel = 0;           // 1-16; 0: as remembered
    bool listPorts = false;    // list the MIDI output ports and stop
    std::string bank;          // a bank file: loaded at start if it exists, saved on exit
    std::string screenshot;    // a BMP file: the window's pixels, written before closing
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. False, with the reason in `error`, for an
// unknown option, a missing value or a value out of range.
bool parseOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error);

std::string usageText();

} // namespace host
