// What the standalone host remembers between runs: the MIDI output port (by name, since
// port numbers change as devices come and go), the channel, where the window was and the
// last bank file. Kept as a few "key=value" lines in a small text file in the user's
// application-data folder; this part only turns the text into settings and back, so that
// it is checked natively.
//
// A file that does not read as settings is ignored whole: a damaged file must never give
// the host half a configuration, and never stop it.
//
// Threads: the main thread.
#pragma once

#include <string>

namespace host {

struct HostSettings {
    std::string port;    // a MIDI output port's name; empty: none (monitor only)
    int channel = 1;     // 1-16
    bool placed = false; // the window's last position is known
    int windowX = 0;
    int windowY = 0;
    std::string bank; // the last bank file; empty: none

    bool operator==(const HostSettings& other) const {
        return port == other.port && channel == other.channel && placed == other.placed &&
               windowX == other.windowX && windowY == other.windowY && bank == other.bank;
    }
};

// The file's first line: a file without it is not ours.
constexpr const char* kSettingsHeader = "# zabrin-host settings";

std::string settingsText(const HostSettings& settings);

// False, with the reason in `error` and `settings` untouched, when `text` is not a settings
// file this host wrote: a missing header, a line that is not "key=value", a value out of
// range. Keys it does not know are passed over (a later version may add some).
bool parseSettings(const std::string& text, HostSettings& settings, std::string& error);

} // namespace host
