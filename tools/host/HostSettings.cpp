/*
 * Writes HostSettings as a header line followed by "key=value" lines, and reads that text back.
 * settingsText writes port, channel and bank every time, and writes window only when a position is
 * known. parseSettings fills a fresh HostSettings and copies it over the caller's settings only
 * after every line has passed, so a rejected file leaves the caller's settings unchanged. Keys
 * missing from the file take the struct's defaults.
 */
#include "HostSettings.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// Beyond any desktop: a position outside this is damage, not a screen.
constexpr long kMaxCoordinate = 100000;

// Parses a base-10 integer within [low, high], using all of the text. Text longer than 12
// characters is refused before strtol sees it. The range check comes before the narrowing cast to
// int. Example: "-07" with a range of ±100000 gives -7.
bool toInteger(const std::string& text, long low, long high, int& out) {
    if (text.empty() || text.size() > 12) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Refuses control bytes below 0x20 and DEL. Bytes of 0x80 and above pass, so port names in a
// multibyte encoding survive.
bool printable(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string settingsText(const HostSettings& settings) {
    std::string text = std::string(kSettingsHeader) + "\n";
    text += "port=" + settings.port + "\n";
    text += "channel=" + std::to_string(settings.channel) + "\n";
    // With no window line, reading the text back leaves `placed` false, and the position keeps its
    // zero defaults.
    if (settings.placed) {
        text += "window=" + std::to_string(settings.windowX) + "," +
                std::to_string(settings.windowY) + "\n";
    }
    text += "bank=" + settings.bank + "\n";
    return text;
}

bool parseSettings(const std::string& text, HostSettings& settings, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    // Only the first line must be the header. A trailing '\r' is dropped, as it is for the other
    // lines.
    std::getline(lines, line);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line != kSettingsHeader) {
        error = "it does not start with \"" + std::string(kSettingsHeader) + "\"";
        return false;
    }
    // Starts from defaults, so a file without a channel line reads as channel 1.
    HostSettings read;
    int number = 0;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back(); // written or edited on Windows
        }
        // Blank lines and '#' comments are skipped anywhere after the header.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The split is at the first '=', so the value may itself hold '=': "port=A=B" gives port
        // "A=B". A key no branch knows, including an empty one, is passed over.
        const size_t equals = line.find('=');
        const std::string key = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
        // The printable check covers the whole line, including the value. The message quotes at
        // most 40 characters of the line.
        if (equals == std::string::npos || !printable(line)) {
            error = "a line is not key=value: \"" + line.substr(0, 40) + "\"";
            return false;
        }
        // When a key repeats, its last line wins.
        if (key == "port") {
            read.port = value;
        } else if (key == "bank") {
            read.bank = value;
        } else if (key == "channel") {
            if (!toInteger(value, 1, 16, number)) {
                error = "the channel is not 1-16: \"" + value + "\"";
                return false;
            }
            read.channel = number;
        } else if (key == "window") {
            // The split is at the first comma, so "10,20,30" fails, because "20,30" is not an
            // integer. "-50,200" gives x -50 and y 200.
            const size_t comma = value.find(',');
            int x = 0;
            int y = 0;
            if (comma == std::string::npos ||
                !toInteger(value.substr(0, comma), -kMaxCoordinate, kMaxCoordinate, x) ||
                !toInteger(value.substr(comma + 1), -kMaxCoordinate, kMaxCoordinate, y)) {
                error = "the window position is not x,y: \"" + value + "\"";
                return false;
            }
            read.placed = true;
            read.windowX = x;
            read.windowY = y;
        }
    }
    // Reached only when every line passed.
    settings = read;
    return true;
}

} // namespace host
