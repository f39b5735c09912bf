#include "BankFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace bank {

namespace {

constexpr int32_t kChunkMagic = vst::fourCharCode('C', 'c', 'n', 'K');
constexpr int32_t kBankMagic = vst::fourCharCode('F', 'x', 'B', 'k');
constexpr int32_t kProgramMagic = vst::fourCharCode('F', 'x', 'C', 'k');
constexpr int32_t kBankVersion = 2; // 2 records the current program
constexpr int32_t kProgramVersion = 1;
constexpr size_t kProgramNameBytes = 28;
constexpr size_t kBankHeaderBytes = 7 * 4 + 128;
constexpr size_t kProgramHeaderBytes = 7 * 4 + kProgramNameBytes;

class Writer {
public:
    void i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(u >> shift));
        }
    }
    void f32(float v) {
        int32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        i32(bits);
    }
    void text(const std::string& s, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            bytes.push_back(i < s.size() && i + 1 < size ? static_cast<uint8_t>(s[i]) : 0);
        }
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& b) : bytes(b) {}
    bool has(size_t n) const { return bytes.size() - at >= n; }
    int32_t i32() {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) {
            u = (u << 8) | bytes[at++];
        }
        return static_cast<int32_t>(u);
    }
    float f32() {
        const int32_t bits = i32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A terminated text in a field of `size` bytes. The last byte is the terminator's place
    // even when a writer filled it: the text is at most size - 1 characters, as Writer::text
    // writes it, so that a file read and written again holds the same text.
    std::string text(size_t size) {
        std::string s;
        for (size_t i = 0; i + 1 < size && bytes[at + i] != 0; ++i) {
            s.push_back(static_cast<char>(bytes[at + i]));
        }
        at += size;
        return s;
    }
    void skip(size_t n) { at += n; }
    size_t remaining() const { return bytes.size() - at; }

private:
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
};

std::string fourChars(int32_t code) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        s.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return s;
}

} // namespace

std::vector<uint8_t> encode(const Bank& bank) {
    const auto count = static_cast<int32_t>(bank.programs.size());
    const int32_t params =
        bank.programs.empty() ? 0 : static_cast<int32_t>(bank.programs[0].values.size());
    const size_t programBytes = kProgramHeaderBytes + 4 * static_cast<size_t>(params);
    Writer w;
    w.i32(kChunkMagic);
    w.i32(static_cast<int32_t>(kBankHeaderBytes - 8 + programBytes * bank.programs.size()));
    w.i32(kBankMagic);
    w.i32(kBankVersion);
    w.i32(bank.pluginId);
    w.i32(bank.pluginVersion);
    w.i32(count);
    w.i32(bank.currentProgram);
    w.zeros(124);
    for (const Program& p : bank.programs) {
        w.i32(kChunkMagic);
        w.i32(static_cast<int32_t>(programBytes - 8));
        w.i32(kProgramMagic);
        w.i32(kProgramVersion);
        w.i32(bank.pluginId);
        w.i32(bank.pluginVersion);
        w.i32(static_cast<int32_t>(p.values.size()));
        w.text(p.name, kProgramNameBytes);
        for (float v : p.values) {
            w.f32(v);
        }
    }
    return w.bytes;
}

bool decode(const std::vector<uint8_t>& bytes, int32_t pluginId, int32_t numPrograms,
            int32_t numParams, Bank& bank, std::string& error) {
    // The counts are the plug-in's own declaration, and a broken plug-in may declare any.
    if (numPrograms < 0 || numParams < 0) {
        error = "the plug-in declares " + std::to_string(numPrograms) + " programs of " +
                std::to_string(numParams) + " parameters";
        return false;
    }
    Reader r(bytes);
    if (!r.has(kBankHeaderBytes)) {
        error = "the file is too short for a bank header";
        return false;
    }
    const int32_t chunk = r.i32();
    const int32_t size = r.i32();
    const int32_t magic = r.i32();
    if (chunk != kChunkMagic || magic != kBankMagic) {
        error = "not a bank of programs ('" + fourChars(chunk) + "'/'" + fourChars(magic) +
                "' instead of 'CcnK'/'FxBk')";
        return false;
    }
    const int32_t version = r.i32();
    Bank read;
    read.pluginId = r.i32();
    read.pluginVersion = r.i32();
    const int32_t count = r.i32();
    read.currentProgram = version >= 2 ? r.i32() : 0;
    r.skip(version >= 2 ? 124 : 128);
    if (read.pluginId != pluginId) {
        error = "the bank belongs to another plug-in ('" + fourChars(read.pluginId) + "')";
        return false;
    }
    if (count != numPrograms) {
        error = "the bank holds " + std::to_string(count) + " programs, not " +
                std::to_string(numPrograms);
        return false;
    }
    // The programs share the rest of the file, each the same size: a version of the plug-in
    // with fewer or more parameters than this one wrote fewer or more values per program. In
    // 64 bits, and counted by division, so that no size wraps (size_t has 32 bits in the
    // 32-bit host).
    const uint64_t programsBytes = r.remaining();
    // Some hosts write 0 for the bank's size: such a bank is taken when its programs fill
    // the rest of the file exactly (which the size would otherwise have said).
    const bool sizeMatches =
        size == 0 || (size > 0 && static_cast<size_t>(size) + 8 == bytes.size());
    const uint64_t programBytes =
        count == 0 ? kProgramHeaderBytes : programsBytes / static_cast<uint64_t>(count);
    if (!sizeMatches || programsBytes != programBytes * static_cast<uint64_t>(count) ||
        programBytes < kProgramHeaderBytes || (programBytes - kProgramHeaderBytes) % 4 != 0) {
        error = "the file's size does not match its header: truncated or damaged";
        return false;
    }
    // What a program holds, and of that what this plug-in knows: a later version's values
    // beyond its parameters are passed over.
    const uint64_t stored = (programBytes - kProgramHeaderBytes) / 4;
    const int32_t kept = static_cast<int32_t>(std::min(stored, static_cast<uint64_t>(numParams)));
    if (read.currentProgram < 0 || read.currentProgram >= numPrograms) {
        read.currentProgram = 0;
    }
    for (int32_t n = 0; n < count; ++n) {
        const int32_t programChunk = r.i32();
        const int32_t programSize = r.i32();
        const int32_t programMagic = r.i32();
        r.i32(); // program format version
        const int32_t programId = r.i32();
        r.i32(); // plug-in version
        const int32_t params = r.i32();
        if (programChunk != kChunkMagic || programMagic != kProgramMagic ||
            static_cast<int64_t>(programSize) + 8 != static_cast<int64_t>(programBytes)) {
            error = "program " + std::to_string(n) + " is not a program of parameters";
            return false;
        }
        if (programId != pluginId) {
            error = "program " + std::to_string(n) + " belongs to another plug-in ('" +
                    fourChars(programId) + "')";
            return false;
        }
        if (params < 0 || static_cast<uint64_t>(params) != stored) {
            error = "program " + std::to_string(n) + " has " + std::to_string(params) +
                    " parameters in the room of " + std::to_string(stored);
            return false;
        }
        Program p;
        p.name = r.text(kProgramNameBytes);
        p.values.reserve(static_cast<size_t>(kept));
        for (int32_t i = 0; i < kept; ++i) {
            p.values.push_back(r.f32());
        }
        r.skip(4 * static_cast<size_t>(stored - static_cast<uint64_t>(kept)));
        read.programs.push_back(std::move(p));
    }
    bank = std::move(read);
    return true;
}

Bank capture(vst::AEffect* effect) {
    Bank bank;
    bank.pluginId = effect->uniqueID;
    bank.pluginVersion = effect->version;
    bank.currentProgram =
        static_cast<int32_t>(effect->dispatcher(effect, vst::effGetProgram, 0, 0, nullptr, 0));
    for (int32_t n = 0; n < effect->numPrograms; ++n) {
        // Selecting a program stores the live values of the one before into it.
        effect->dispatcher(effect, vst::effSetProgram, 0, n, nullptr, 0);
        char name[256] = "";
        effect->dispatcher(effect, vst::effGetProgramName, 0, 0, name, 0);
        Program p;
        p.name = name;
        for (int32_t i = 0; i < effect->numParams; ++i) {
            p.values.push_back(effect->getParameter(effect, i));
        }
        bank.programs.push_back(std::move(p));
    }
    effect->dispatcher(effect, vst::effSetProgram, 0, bank.currentProgram, nullptr, 0);
    return bank;
}

void apply(const Bank& bank, vst::AEffect* effect) {
    for (size_t n = 0; n < bank.programs.size(); ++n) {
        const Program& p = bank.programs[n];
        effect->dispatcher(effect, vst::effSetProgram, 0, static_cast<intptr_t>(n), nullptr, 0);
        std::string name = p.name;
        effect->dispatcher(effect, vst::effSetProgramName, 0, 0, name.data(), 0);
        for (size_t i = 0; i < p.values.size(); ++i) {
            effect->setParameter(effect, static_cast<int32_t>(i), p.values[i]);
        }
    }
    // Selecting a program stores the live values into the one being left, also when it is
    // the same program: the last program's values are kept, and the bank's choice is current.
    effect->dispatcher(effect, vst::effSetProgram, 0, bank.currentProgram, nullptr, 0);
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> read;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        read.insert(read.end(), buffer, buffer + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    bytes = std::move(read);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = "cannot create " + temporary;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        error = "cannot write " + temporary;
        return false;
    }
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        std::remove(temporary.c_str());
        error = "cannot replace " + path + ": " + code.message();
        return false;
    }
    return true;
}

} // namespace bank
