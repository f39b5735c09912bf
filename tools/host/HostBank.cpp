/*
 * Links the --bank file to the running plug-in: loading reads and decodes against the plug-in's
 * ID, program count and parameter count, and applies only once both succeed; saving captures,
 * encodes and writes in one chain.
 */
#include "HostBank.h"

#include "BankFile.h"

#include <windows.h>

namespace host {

BankLoad loadBank(const std::string& path, PluginInstance& plugin, std::string& message) {
    // Only a sure not-found means no file yet; any other failure falls through to reading, which
    // reports its reason.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
        message = path + " does not exist yet: the plug-in's own programs, saved there on exit";
        return BankLoad::kNoFile;
    }
    std::vector<uint8_t> bytes;
    bank::Bank read;
    std::string why;
    vst::AEffect* effect = plugin.effect();
    if (!bank::readFile(path, bytes, why) ||
        !bank::decode(bytes, effect->uniqueID, effect->numPrograms, effect->numParams, read, why)) {
        message = path + " refused: " + why + "; no program was changed";
        return BankLoad::kRefused;
    }
    bank::apply(read, effect);
    message = "programs loaded from " + path;
    return BankLoad::kLoaded;
}

bool saveBank(const std::string& path, PluginInstance& plugin, std::string& error) {
    return bank::writeFileAtomically(path, bank::encode(bank::capture(plugin.effect())), error);
}

} // namespace host
