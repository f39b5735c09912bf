// --bank FILE: the user's ten programs, kept between runs as VST hosts keep them. The file is
// read and checked whole before any program changes, so a truncated or foreign file is
// refused with the reason and changes nothing; saving writes a temporary file beside it and
// renames it over the old one.
//
// Threads: the main thread, while the audio clock is not running.
#pragma once

#include "PluginLoader.h"

#include <string>

namespace host {

enum class BankLoad {
    kLoaded,  // every program came from the file
    kNoFile,  // nothing there yet: the plug-in keeps its own programs
    kRefused, // unreadable, foreign or damaged: nothing changed; `message` says why
};

BankLoad loadBank(const std::string& path, PluginInstance& plugin, std::string& message);

// Reads every program through the plug-in's program and parameter calls and writes the file.
bool saveBank(const std::string& path, PluginInstance& plugin, std::string& error);

} // namespace host
