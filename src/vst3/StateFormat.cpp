/*
 * Turns the ten programs into a little-endian byte image and back. decodeState walks the bytes
 * through Reader, whose cursor only moves forward and never past the end, and checks every field
 * into a heap copy before assigning it. writeState and readState move that image through a host
 * stream, looping over partial writes and gathering reads up to a size cap.
 */
#include "vst3/StateFormat.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace vst3edition {

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'b', 'S', '3'};
// Longer names than any version keeps are damage, not text.
constexpr uint32_t kMaxNameBytes = 1024;

// Least significant byte first, so 0x01020304 is written as 04 03 02 01 whatever the machine's
// byte order.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool u32(uint32_t& v) {
        // at never exceeds size, so size - at is the count of bytes left and cannot wrap.
        if (size - at < 4) {
            return false;
        }
        v = 0;
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | data[at + static_cast<size_t>(i)];
        }
        at += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u = 0;
        if (!u32(u)) {
            return false;
        }
        v = static_cast<int32_t>(u);
        return true;
    }
    bool f32(float& v) {
        uint32_t u = 0;
        if (!u32(u)) {
            return false;
        }
        // Copies the bits rather than converting, so a float comes back exactly as encodeState
        // stored it.
        std::memcpy(&v, &u, sizeof v);
        return true;
    }
    const uint8_t* bytes(size_t n) {
        if (size - at < n) {
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += n;
        return p;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Callers must refuse NaN first: every comparison with NaN is false, so it would pass through
// unclamped.
float clampToTable(int32_t index, float v) {
    const groups::ParamInfo p = groups::paramInfo(index);
    return v < p.minimum ? p.minimum : (v > p.maximum ? p.maximum : v);
}

} // namespace

std::vector<uint8_t> encodeState(const Programs& programs) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    putU32(out, kStateVersion);
    putU32(out, static_cast<uint32_t>(programs.current));
    putU32(out, kProgramCount);
    putU32(out, groups::kParamCount);
    for (const Program& p : programs.programs) {
        // Stops at 23 bytes, so a name array that holds no NUL is never read beyond.
        const size_t length = strnlen(p.name, kProgramNameSize - 1);
        putU32(out, static_cast<uint32_t>(length));
        out.insert(out.end(), p.name, p.name + length);
        for (float v : p.values) {
            uint32_t u = 0;
            std::memcpy(&u, &v, sizeof u);
            putU32(out, u);
        }
    }
    return out;
}

bool decodeState(const uint8_t* data, size_t size, Programs& programs) {
    if (!data) {
        return false;
    }
    Reader r(data, size);
    const uint8_t* magic = r.bytes(sizeof kMagic);
    uint32_t version = 0;
    int32_t current = 0;
    int32_t count = 0;
    int32_t values = 0;
    // Short-circuiting stops at the first failed read; any version from 1 up passes, and whatever
    // follows the programs is never read.
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !r.u32(version) ||
        version < 1 || !r.i32(current) || !r.i32(count) || !r.i32(values) || count < 1 ||
        values < 1) {
        return false;
    }
    // Everything is read and checked into a copy first.
    auto read = std::make_unique<Programs>(programs);
    for (int32_t n = 0; n < count; ++n) {
        uint32_t nameBytes = 0;
        if (!r.u32(nameBytes) || nameBytes > kMaxNameBytes) {
            return false;
        }
        const uint8_t* name = r.bytes(nameBytes);
        if (!name || std::memchr(name, 0, nameBytes) != nullptr) {
            return false;
        }
        // Programs past the tenth still have their bytes read and checked, so damage there is
        // refused, but their values are stored nowhere.
        Program* slot = n < kProgramCount ? &read->programs[n] : nullptr;
        for (int32_t i = 0; i < values; ++i) {
            float v = 0.0f;
            if (!r.f32(v) || std::isnan(v)) {
                return false;
            }
            if (slot && i < groups::kParamCount) {
                slot->values[i] = clampToTable(i, v);
            }
        }
        if (slot) {
            // With values = 3 and a larger table, indices 3 onward take the table's default.
            for (int32_t i = values; i < groups::kParamCount; ++i) {
                slot->values[i] = groups::paramDefault(i);
            }
            // nameBytes is at most kMaxNameBytes, so the terminator at text[nameBytes] stays
            // inside the buffer; setProgramName then cuts the name to 23 bytes.
            char text[kMaxNameBytes + 1];
            std::memcpy(text, name, nameBytes);
            text[nameBytes] = '\0';
            setProgramName(*slot, text);
        }
    }
    // For example, current 12 becomes 9 and -3 becomes 0.
    read->current = current < 0 ? 0 : (current >= kProgramCount ? kProgramCount - 1 : current);
    programs = *read;
    return true;
}

vst3::tresult writeState(vst3::IBStream* stream, const Programs& programs) {
    if (!stream) {
        return vst3::kInvalidArgument;
    }
    std::vector<uint8_t> bytes = encodeState(programs);
    size_t at = 0;
    while (at < bytes.size()) {
        int32_t written = 0;
        const auto chunk = static_cast<int32_t>(bytes.size() - at);
        // A write reporting zero bytes, or more than offered, is refused: zero would loop forever
        // and too many would push at past the end.
        if (stream->write(bytes.data() + at, chunk, &written) != vst3::kResultOk || written <= 0 ||
            written > chunk) {
            return vst3::kResultFalse;
        }
        at += static_cast<size_t>(written);
    }
    return vst3::kResultOk;
}

vst3::tresult readState(vst3::IBStream* stream, Programs& programs) {
    if (!stream) {
        return vst3::kInvalidArgument;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    for (;;) {
        int32_t got = 0;
        const vst3::tresult result = stream->read(chunk, sizeof chunk, &got);
        // A count beyond the buffer would make the insert below read past chunk.
        if (got > static_cast<int32_t>(sizeof chunk)) {
            return vst3::kResultFalse;
        }
        // Streams differ in how they say "the end": no bytes, or a failure. A failure before
        // the end leaves the state cut short, which the decoder refuses.
        if (result != vst3::kResultOk || got <= 0) {
            break;
        }
        if (bytes.size() + static_cast<size_t>(got) > kMaxStateBytes) {
            return vst3::kResultFalse;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return decodeState(bytes.data(), bytes.size(), programs) ? vst3::kResultOk : vst3::kResultFalse;
}

} // namespace vst3edition
