/*
 * Turns a freshly loaded plug-in's self-description into text. fourCharText shows a 32-bit code as
 * four characters and its hex number, flagsText names the set flag bits from a table, and
 * printDeclaration writes names, vendor, ID, flags, audio counts, each program name and each
 * parameter's row to the given stream, all read through the plug-in's dispatcher and fields.
 */
#include "Declaration.h"

namespace host {

namespace {

struct FlagName {
    int32_t bit;
    const char* name;
};
// Walked in order by flagsText, so the names come out in this order; a bit missing here is
// reported as one of the "other bits".
constexpr FlagName kFlagNames[] = {
    {vst::effFlagsHasEditor, "editor"},
    {vst::effFlagsHasClip, "clip"},
    {vst::effFlagsHasVu, "vu"},
    {vst::effFlagsCanMono, "mono"},
    {vst::effFlagsCanReplacing, "replacing"},
    {vst::effFlagsProgramChunks, "chunks"},
    {vst::effFlagsIsSynth, "synth"},
    {vst::effFlagsNoSoundInStop, "no-sound-in-stop"},
};

} // namespace

std::string fourCharText(int32_t code) {
    const auto bits = static_cast<uint32_t>(code);
    std::string chars;
    // Shift 24 first gives the most significant byte first: 0x5A414252 gives 'Z', 'A', 'B', 'R'.
    // Any byte outside printable ASCII (0x20 to 0x7E) shows as '.', so the text stays one line.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((bits >> shift) & 0xFF);
        chars += (c >= 0x20 && c < 0x7F) ? c : '.';
    }
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08X", bits);
    return "'" + chars + "' (" + hex + ")";
}

std::string flagsText(int32_t flags) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%08X", static_cast<uint32_t>(flags));
    std::string names;
    int32_t known = 0;
    for (const FlagName& flag : kFlagNames) {
        known |= flag.bit;
        if (flags & flag.bit) {
            names += (names.empty() ? "" : ", ") + std::string(flag.name);
        }
    }
    // Every set bit that no table entry names is gathered into one hex value after the named ones,
    // so no set bit goes unshown.
    if (flags & ~known) {
        char other[32];
        std::snprintf(other, sizeof(other), "other bits 0x%X",
                      static_cast<uint32_t>(flags & ~known));
        names += (names.empty() ? "" : ", ") + std::string(other);
    }
    // With no bit set the result is the bare hex, with no colon.
    return std::string(hex) + (names.empty() ? "" : ": " + names);
}

void printDeclaration(PluginInstance& plugin, std::FILE* out) {
    const vst::AEffect* e = plugin.effect();
    std::fprintf(out, "Effect      %s\n", plugin.text(vst::effGetEffectName).c_str());
    std::fprintf(out, "Vendor      %s, version %d\n", plugin.text(vst::effGetVendorString).c_str(),
                 static_cast<int>(plugin.dispatch(vst::effGetVendorVersion)));
    std::fprintf(out, "Product     %s\n", plugin.text(vst::effGetProductString).c_str());
    std::fprintf(out, "Unique ID   %s\n", fourCharText(e->uniqueID).c_str());
    std::fprintf(out, "Version     %d\n", e->version);
    std::fprintf(out, "Flags       %s\n", flagsText(e->flags).c_str());
    std::fprintf(out, "Audio       %d inputs, %d outputs\n", e->numInputs, e->numOutputs);

    std::fprintf(out, "Programs    %d\n", e->numPrograms);
    for (int32_t p = 0; p < e->numPrograms; ++p) {
        // Zeroed so that a plug-in that writes nothing prints an empty name; the last byte is then
        // forced to a terminator so printing stops inside the buffer.
        char name[256] = {};
        plugin.dispatch(vst::effGetProgramNameIndexed, p, 0, name);
        name[sizeof(name) - 1] = '\0';
        std::fprintf(out, "  %3d  %s\n", p, name);
    }

    std::fprintf(out, "Parameters  %d\n", e->numParams);
    // The widths pad short names and labels into columns but do not cut long ones.
    std::fprintf(out, "  %5s  %-10s %-10s %s\n", "index", "name", "label", "display");
    for (int32_t i = 0; i < e->numParams; ++i) {
        std::fprintf(out, "  %5d  %-10s %-10s %s\n", i,
                     plugin.text(vst::effGetParamName, i).c_str(),
                     plugin.text(vst::effGetParamLabel, i).c_str(),
                     plugin.text(vst::effGetParamDisplay, i).c_str());
    }
}

} // namespace host
