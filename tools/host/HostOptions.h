// The standalone host's command line.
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
    bool editor = false;       // open the plug-in's editor in a window of the host
    bool help = false;
};

// Parses the arguments after the program name. False, with the reason in `error`, for an
// unknown option, a missing value or a value out of range.
bool parseOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error);

std::string usageText();

} // namespace host
