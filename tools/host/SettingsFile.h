// Where the host keeps its settings: zabrin-host.ini in a Zabrin folder of the user's
// application-data folder (%APPDATA%), read at start and written on the way out, through a
// temporary file so that a crash never leaves half a file.
//
// Threads: the main thread.
#pragma once

#include "HostSettings.h"

#include <string>

namespace host {

// The file's path; empty when the user has no application-data folder.
std::string settingsPath();

// False, with a line for standard error in `message`, when the file is missing, unreadable
// or damaged: `settings` then keeps its defaults.
bool loadSettings(HostSettings& settings, std::string& message);

bool saveSettings(const HostSettings& settings, std::string& error);

} // namespace host
