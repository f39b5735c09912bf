// Reads its input as the standalone host's settings file, as the host does at start, and
// holds the parser to its word. A file it refuses comes with a reason and leaves the
// caller's settings as they were. A file it takes gives settings the host can save and read
// again: the text written from them reads back the same settings, also with Windows line
// ends, and writing those once more gives the same text. The file itself need not come back
// as it was: comments, blank lines, unknown keys, the order of the lines and their ends are
// not kept. Any crash, sanitizer report or broken promise is a finding.
#include "HostSettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "finding: the settings file: %s\n", promise);
    std::abort();
}

// What a caller holds before the call; a refused file must leave it so.
host::HostSettings untouched() {
    host::HostSettings s;
    s.port = "held port";
    s.channel = 7;
    s.placed = true;
    s.windowX = -5;
    s.windowY = 6;
    s.bank = "held.fxb";
    return s;
}

std::string withWindowsLineEnds(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    host::HostSettings read = untouched();
    std::string error;
    if (!host::parseSettings(file, read, error)) {
        if (error.empty()) {
            broken("a refusal without a reason");
        }
        if (!(read == untouched())) {
            broken("a refused file changed the caller's settings");
        }
        return 0;
    }
    const std::string written = host::settingsText(read);
    host::HostSettings again = untouched();
    if (!host::parseSettings(written, again, error)) {
        std::fprintf(stderr, "finding: refused: %s\n", error.c_str());
        broken("the text written from settings it took is refused");
    }
    if (!(again == read)) {
        broken("the text written reads back different settings");
    }
    if (host::settingsText(again) != written) {
        broken("writing the settings read back gives another text");
    }
    host::HostSettings edited = untouched();
    if (!host::parseSettings(withWindowsLineEnds(written), edited, error) || !(edited == read)) {
        broken("the text written, with Windows line ends, reads back different settings");
    }
    return 0;
}
