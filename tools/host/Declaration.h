// What the host prints about a freshly loaded plug-in: its names, flags, unique ID,
// version, programs and every parameter with its name, label and display text.
//
// Threads: the dispatcher's thread.
#pragma once

#include "PluginLoader.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// "'ZABR' (0x5A414252)": the four characters, most significant first, and the number.
std::string fourCharText(int32_t code);

// "0x00000111: editor, replacing, synth".
std::string flagsText(int32_t flags);

void printDeclaration(PluginInstance& plugin, std::FILE* out);

} // namespace host
