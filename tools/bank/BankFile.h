// The standard bank file of plug-ins that keep their programs as parameters (no chunks):
// a big-endian 'CcnK'/'FxBk' header followed by one 'CcnK'/'FxCk' program per slot, each
// with its name and every parameter value. The host keeps the user's ten programs in one
// such file: loaded at start, saved on exit.
//
// Reading checks everything before anything is applied, so a truncated or foreign file
// changes no program. Saving writes a temporary file beside the target and renames it, so a
// crash never leaves half a bank.
//
// Threads: the host's main thread, while the plug-in is not processing a program change.
#pragma once

#include "vst2/VstAbi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bank {

struct Program {
    std::string name; // at most 27 characters in the file
    std::vector<float> values;
};

struct Bank {
    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    int32_t currentProgram = 0;
    std::vector<Program> programs;
};

// The file's bytes, byte for byte.
std::vector<uint8_t> encode(const Bank& bank);

// Parses a file's bytes. On failure returns false and says why in `error`; `bank` is then
// left as it was. A bank must be for `pluginId` with `numPrograms` programs. Its programs may
// hold fewer or more values than the plug-in's `numParams`, as versions of the plug-in with
// fewer or more parameters saved them: each program read holds the values the file has of
// the first `numParams` parameters.
bool decode(const std::vector<uint8_t>& bytes, int32_t pluginId, int32_t numPrograms,
            int32_t numParams, Bank& bank, std::string& error);

// The plug-in's programs, read through its program and parameter calls; the current program
// stays current.
Bank capture(vst::AEffect* effect);

// Writes every program of `bank` into the plug-in through its program and parameter calls,
// then selects the bank's current program. A parameter that a program lacks keeps the value
// that the plug-in's own program holds: in the instance the host loads its bank into at
// start, the plug-in's default for it.
void apply(const Bank& bank, vst::AEffect* effect);

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// Writes to `path` + ".tmp", then renames it over `path`.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);

} // namespace bank
