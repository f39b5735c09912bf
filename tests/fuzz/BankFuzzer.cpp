// Reads its input as a bank file, as the standalone host reads the user's bank at start, and
// holds the decoder to its word. A file it refuses comes with a reason and leaves the
// caller's bank as it was. A file it takes is a bank the host can save and load again: the
// bank written from it reads back the same, field by field and every value to the bit (NaNs
// and all), is the same length as the file it came from (every record has a fixed size)
// unless the file held values of more parameters than asked for, which are not kept, and
// writing it once more gives the same bytes. A bank of a version with fewer parameters keeps
// the values it has. The file itself need not come back byte for byte: a version-1 bank, a
// size field of 0, bytes after a name's terminator, the reserved bytes and a current program
// out of range are all read and written anew.
//
// Each input is read twice: for the plug-in's own shape (its ID, 10 programs of 277
// values), as the host asks, and for the shape the file's header claims, so that banks of
// other shapes are explored too, and the counts a broken plug-in may declare (negative
// ones among them), since the host asks for what the plug-in's record says. Any crash, sanitizer
// report or broken promise is a finding.
#include "BankFile.h"
#include "core/ParamIndex.h"
#include "core/PerformerEffect.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "finding: the bank file: %s\n", promise);
    std::abort();
}

bool sameBits(float a, float b) {
    uint32_t x;
    uint32_t y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

bool same(const bank::Bank& a, const bank::Bank& b) {
    if (a.pluginId != b.pluginId || a.pluginVersion != b.pluginVersion ||
        a.currentProgram != b.currentProgram || a.programs.size() != b.programs.size()) {
        return false;
    }
    for (size_t n = 0; n < a.programs.size(); ++n) {
        const bank::Program& p = a.programs[n];
        const bank::Program& q = b.programs[n];
        if (p.name != q.name || p.values.size() != q.values.size()) {
            return false;
        }
        for (size_t i = 0; i < p.values.size(); ++i) {
            if (!sameBits(p.values[i], q.values[i])) {
                return false;
            }
        }
    }
    return true;
}

// What a caller holds before the call; a refused file must leave it so.
bank::Bank untouched() {
    bank::Bank b;
    b.pluginId = 0x7E57;
    b.pluginVersion = -3;
    b.currentProgram = -99;
    b.programs.push_back({"held", {0.25f}});
    return b;
}

int32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t u = 0;
    for (size_t i = at; i < at + 4; ++i) {
        u = (u << 8) | bytes[i];
    }
    return static_cast<int32_t>(u);
}

void check(const std::vector<uint8_t>& file, int32_t pluginId, int32_t numPrograms,
           int32_t numParams) {
    bank::Bank read = untouched();
    std::string error;
    if (!bank::decode(file, pluginId, numPrograms, numParams, read, error)) {
        if (error.empty()) {
            broken("a refusal without a reason");
        }
        if (!same(read, untouched())) {
            broken("a refused file changed the caller's bank");
        }
        return;
    }
    // Every program holds as many values: those the file has of the parameters asked for.
    const size_t values = read.programs.empty() ? 0 : read.programs[0].values.size();
    bool shaped = read.pluginId == pluginId &&
                  read.programs.size() == static_cast<size_t>(numPrograms) &&
                  values <= static_cast<size_t>(numParams);
    for (const bank::Program& p : read.programs) {
        shaped = shaped && p.values.size() == values;
    }
    if (!shaped) {
        broken("a bank taken that is not of the shape asked for");
    }
    // A later version's values beyond the parameters asked for are not kept; short of that,
    // the bank written is the length of the file.
    const std::vector<uint8_t> written = bank::encode(read);
    if (values < static_cast<size_t>(numParams) ? written.size() != file.size()
                                                : written.size() > file.size()) {
        broken("the bank written is not the length of the file it was read from");
    }
    bank::Bank again;
    if (!bank::decode(written, pluginId, numPrograms, numParams, again, error)) {
        std::fprintf(stderr, "finding: refused: %s\n", error.c_str());
        broken("the bank written from a file it took is refused");
    }
    if (!same(again, read)) {
        broken("the bank written reads back different");
    }
    if (bank::encode(again) != written) {
        broken("writing the bank read back gives other bytes");
    }
}

// The most values per program and programs per bank tried for the header's own shape: the
// file's size bounds what a correct decoder reads, and these keep a wrong one from trying to
// read gigabytes.
constexpr int32_t kMostParams = 4096;
constexpr int32_t kMostPrograms = 256;

// The bank header's fields: the plug-in's ID at 16, the program count at 24; the first
// program's value count 24 bytes into it, after the 156-byte bank header.
constexpr size_t kIdAt = 16;
constexpr size_t kCountAt = 24;
constexpr size_t kFirstParamsAt = 156 + 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    check(file, core::kPluginUniqueId, core::kNumPrograms, core::kNumParams);

    if (file.size() < kCountAt + 4) {
        return 0;
    }
    const int32_t pluginId = bigEndianAt(file, kIdAt);
    const int32_t numPrograms = bigEndianAt(file, kCountAt);
    const int32_t numParams =
        file.size() >= kFirstParamsAt + 4 ? bigEndianAt(file, kFirstParamsAt) : 0;
    if (numPrograms <= kMostPrograms && numParams <= kMostParams &&
        (pluginId != core::kPluginUniqueId || numPrograms != core::kNumPrograms ||
         numParams != core::kNumParams)) {
        check(file, pluginId, numPrograms, numParams);
    }
    return 0;
}
