#include "HostOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace host {

namespace {

constexpr double kMinRate = 8000;
constexpr double kMaxRate = 384000;
constexpr int32_t kMaxBlock = 8192;

bool toNumber(const std::string& text, double& number) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    number = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(number);
}

} // namespace

bool parseOptions(const std::vector<std::string>& args, HostOptions& options, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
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
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--editor") {
            options.editor = true;
        } else if (arg == "--dll") {
            if (!value(options.dll)) {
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
            if (!toNumber(text, number) || number < 1 || number > kMaxBlock ||
                number != std::floor(number)) {
                error = "--block wants a whole number of frames from 1 to 8192, not " + text;
                return false;
            }
            options.blockSize = static_cast<int32_t>(number);
        } else if (arg == "--seconds") {
            if (!value(text)) {
                return false;
            }
            if (!toNumber(text, number) || number <= 0) {
                error = "--seconds wants a positive number, not " + text;
                return false;
            }
            options.seconds = number;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

std::string usageText() {
    return "usage: zabrin-host [options]\n"
           "Loads the Zabrin plug-in as a VST 2.x host does, prints what it declares, then\n"
           "clocks its audio callback and prints every MIDI message it sends, until Ctrl+C.\n"
           "\n"
           "  --dll PATH     the plug-in (default: zabrin.dll next to this program or in the\n"
           "                 build tree)\n"
           "  --rate HZ      sample rate of the clock (default 48000)\n"
           "  --block N      frames per audio callback (default 128)\n"
           "  --seconds N    stop after N seconds\n"
           "  --demo         press a short scripted phrase and a mouse gesture, then stop\n"
           "  --editor       open the plug-in's editor in a window\n"
           "  --help         this text\n";
}

} // namespace host
