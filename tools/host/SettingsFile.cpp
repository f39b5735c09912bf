/*
 * Finds, reads and writes the host's settings file in the user's application-data folder.
 * loadSettings turns each reason to fall back on the defaults into a message, checks the size
 * before parsing, and passes the text to parseSettings. saveSettings makes the folder and writes
 * settingsText's output through bank::writeFileAtomically.
 */
#include "SettingsFile.h"

#include "BankFile.h"

#include <windows.h>

namespace host {

namespace {
constexpr size_t kMaxSettingsBytes = 64 * 1024; // far more than a settings file needs
}

std::string settingsPath() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("APPDATA", folder, MAX_PATH);
    // 0 means the variable is unset, and MAX_PATH or more means the buffer was too small. Both
    // give the empty path that callers treat as no folder.
    if (length == 0 || length >= MAX_PATH) {
        return "";
    }
    return std::string(folder) + "\\Zabrin\\zabrin-host.ini";
}

bool loadSettings(HostSettings& settings, std::string& message) {
    const std::string path = settingsPath();
    if (path.empty()) {
        message = "no application-data folder (APPDATA): settings are not kept";
        return false;
    }
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        message = "no settings yet in " + path + ": starting with the defaults";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!bank::readFile(path, bytes, why)) {
        message = "settings ignored: " + why;
        return false;
    }
    if (bytes.size() > kMaxSettingsBytes) {
        message = "settings ignored: " + path + " is too large to be settings";
        return false;
    }
    if (!parseSettings(std::string(bytes.begin(), bytes.end()), settings, why)) {
        message = "settings ignored: " + path + " is damaged (" + why + ")";
        return false;
    }
    return true;
}

bool saveSettings(const HostSettings& settings, std::string& error) {
    const std::string path = settingsPath();
    if (path.empty()) {
        error = "no application-data folder (APPDATA)";
        return false;
    }
    // Its result is not checked; the write below is attempted either way and reports its own
    // failure in `error`.
    CreateDirectoryA(path.substr(0, path.find_last_of('\\')).c_str(), nullptr);
    const std::string text = settingsText(settings);
    return bank::writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

} // namespace host
