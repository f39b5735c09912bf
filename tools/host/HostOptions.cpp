/*
 * Turns the host's command-line arguments into a HostOptions and supplies the usage text.
 * parseOptions walks the arguments once, from left to right. Flags set booleans. Options that take
 * a value consume the next argument through a small lambda that advances the shared loop index.
 * Numbers pass through toNumber, and then each option checks its own range. The first bad argument
 * stops the walk with a message in `error`, and `options` keeps whatever the earlier arguments
 * set; a repeated option overwrites its earlier value.
 */
#include "HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

// The accepted ranges, which the error messages and usageText quote as literal numbers, so all of
// these must change together.
constexpr double kMinRate = 8000;
constexpr double kMaxRate = 384000;
constexpr int32_t kMaxBlock = 8192;

// Accepts text only when strtod reads all of it as one finite number. "4.8e4" gives 48000, while
// "48000Hz", "", "inf" and "1e999" are rejected.
bool toNumber(const std::string& text, double& number) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtod sets errno only on failure, so a value left over from an earlier call would otherwise
    // reject a good number.
    errno = 0;
    number = std::strtod(text.c_str(), &end);
    // The end check rejects trailing text, and also text with no number at all, where strtod
    // leaves `end` at the start. isfinite rejects "inf" and "nan", which strtod parses without
    // error.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(number);
}

} // namespace

bool parseOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the value and advances `i`, so the loop does not read it
        // again as an option. When the option is the last argument, there is no value and the
        // parse fails.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        double number = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--print") {
            options.print = true;
        } else if (arg == "--info") {
            options.info = true;
        } else if (arg == "--list-ports") {
            options.listPorts = true;
        } else if (arg == "--dll" || arg == "--midi-out" || arg == "--bank" ||
                   arg == "--screenshot") {
            // A reference to the field this option fills, so the value lambda writes straight into
            // it.
            std::string& field = arg == "--dll"        ? options.dll
                                 : arg == "--midi-out" ? options.midiOut
                                 : arg == "--bank"     ? options.bank
                                                       : options.screenshot;
            if (!value(field)) {
                return false;
            }
            // An explicit empty argument, such as --dll "", is refused, because an empty field
            // means "use the default or the remembered value".
            if (field.empty()) {
                error = arg + " needs a value";
                return false;
            }
        } else if (arg == "--rate") {
            if (!value(text)) {
                return false;
            }
            if (!toNumber(text, number) || number < kMinRate || number > kMaxRate) {
                error = "--rate wants a sample rate from 8000 to 384000 Hz, not " + text;
                return false;
            }
            options.sampleRate = number;
        } else if (arg == "--block") {
            if (!value(text)) {
                return false;
            }
            // The floor test keeps whole numbers only: "128.0" gives 128, while "128.5" is
            // rejected. The range check comes first, so the cast to int32_t cannot overflow.
            if (!toNumber(text, number) || number < 1 || number > kMaxBlock ||
                number != std::floor(number)) {
                error = "--block wants a whole number of frames from 1 to 8192, not " + text;
                return false;
            }
            options.blockSize = static_cast<int32_t>(number);
        } else if (arg == "--channel") {
            if (!value(text)) {
                return false;
            }
            if (!toNumber(text, number) || number < 1 || number > 16 ||
                number != std::floor(number)) {
                error = "--channel wants a MIDI channel from 1 to 16, not " + text;
                return false;
            }
            options.channel = static_cast<int>(number);
        } else if (arg == "--seconds") {
            if (!value(text)) {
                return false;
            }
            // There is no upper bound, and fractions pass, so "0.5" stops the run after half a
            // second. Zero is refused because zero means "run until Ctrl+C".
            if (!toNumber(text, number) || number <= 0) {
                error = "--seconds wants a positive number, not " + text;
                return false;
            }
            options.seconds = number;
        } else {
            // This also catches a bare word or a value given without its option.
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// The defaults it states must match the initialisers in HostOptions.
std::string usageText() {
    return "usage: zabrin-host [options]\n"
           "Plays the Zabrin plug-in without a DAW: a window holds its editor and, under it, a\n"
           "monitor of every MIDI message it sends; the host clocks its audio callback and can\n"
           "pass the MIDI on to a MIDI output port. Close the window or press Ctrl+C to stop.\n"
           "The menus choose the port, channel, program and bank; the host remembers them in\n"
           "%APPDATA%\\Zabrin\\zabrin-host.ini. Options given here count for this run only.\n"
           "\n"
           "  --dll PATH          the plug-in (default: zabrin.dll next to this program or in\n"
           "                      the build tree)\n"
           "  --rate HZ           sample rate of the clock, 8000-384000 (default 48000)\n"
           "  --block N           frames per audio callback, 1-8192 (default 128)\n"
           "  --midi-out NAME|N   pass every message on to this MIDI output port\n"
           "  --channel N         move every message to MIDI channel N, 1-16\n"
           "  --list-ports        list the MIDI output ports and stop\n"
           "  --bank FILE.fxb     load the ten programs from FILE at start (if it exists) and\n"
           "                      save them back on exit\n"
           "  --print             print the MIDI on standard output too\n"
           "  --info              print what the plug-in declares at start\n"
           "  --seconds N         stop after N seconds\n"
           "  --demo              play a short scripted session with injected keys and mouse\n"
           "                      clicks, then stop\n"
           "  --screenshot FILE   save the window's pixels as a BMP file before closing\n"
           "  --version           the host's version\n"
           "  --help              this text\n";
}

} // namespace host
