// The VST3 component's state: the bytes it writes, a round trip through a host's stream, and
// the states of other versions (a parameter short, a parameter and a field long) and damaged
// ones, built here by hand from the documented layout.
#include "vst3/StateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vst3edition;

namespace {

// Number of table parameters, and so the value count in a current state.
constexpr int32_t N = groups::kParamCount;

// A state as some version wrote it: `count` programs of `values` values each.
struct HandState {
    uint32_t version = kStateVersion;
    int32_t current = 0;
    int32_t count = kProgramCount;
    int32_t values = N;
    // By default each program is named "p" plus its index.
    std::function<std::string(int32_t)> name = [](int32_t n) { return "p" + std::to_string(n); };
    // By default every value is that parameter's table maximum, in every program.
    std::function<float(int32_t, int32_t)> value = [](int32_t, int32_t i) {
        return groups::paramInfo(i).maximum;
    };
    std::vector<uint8_t> tail; // what a later format appends

    // Four magic bytes, then version, current program, program count and values per program as
    // 32-bit words. Each program follows as a 32-bit name length, the name bytes with no
    // terminator, and `values` floats stored as their 32-bit patterns. Any tail comes last.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b = {'Z', 'b', 'S', '3'};
        auto u32 = [&](uint32_t v) {
            // Shifts of 0, 8, 16 and 24 put the low byte first, whatever the machine's byte order.
            for (int s = 0; s < 32; s += 8) {
                b.push_back(static_cast<uint8_t>(v >> s));
            }
        };
        u32(version);
        u32(static_cast<uint32_t>(current));
        u32(static_cast<uint32_t>(count));
        u32(static_cast<uint32_t>(values));
        for (int32_t n = 0; n < count; ++n) {
            const std::string text = name(n);
            u32(static_cast<uint32_t>(text.size()));
            b.insert(b.end(), text.begin(), text.end());
            for (int32_t i = 0; i < values; ++i) {
                const float v = value(n, i);
                uint32_t u;
                // memcpy copies the float's bit pattern into an integer without breaking aliasing
                // rules.
                std::memcpy(&u, &v, sizeof u);
                u32(u);
            }
        }
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    }
};

// Programs unlike a new instance's: every value at some other point of its range.
std::unique_ptr<Programs> distinctPrograms() {
    auto p = std::make_unique<Programs>();
    resetPrograms(*p);
    for (int32_t n = 0; n < kProgramCount; ++n) {
        setProgramName(p->programs[n], ("Layout " + std::to_string(n * 7)).c_str());
        for (int32_t i = 0; i < N; ++i) {
            const groups::ParamInfo info = groups::paramInfo(i);
            const float span = info.maximum - info.minimum;
            // (n + i) % 5 cycles the step through 0, 0.25, 0.5, 0.75 and 1, so neighbouring
            // programs and parameters differ. For example, n = 1 and i = 2 give 0.75. Kinds other
            // than fractions are rounded to whole raw values.
            const float step = static_cast<float>((n + i) % 5) / 4.0f;
            p->programs[n].values[i] = info.kind == groups::ValueKind::kFraction
                                           ? info.minimum + span * step
                                           : std::round(info.minimum + span * step);
        }
    }
    // Differs from the current program 0 of a new instance.
    p->current = 6;
    return p;
}

bool samePrograms(const Programs& a, const Programs& b) {
    // Compares the whole objects byte by byte, so the current program, every value and every name
    // byte, including bytes past a terminator, must match.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A host's stream over memory that moves at most `most` bytes per call.
class MemoryStream : public vst3::IBStream {
public:
    // `most` caps every read and write. With most = 1, the state code must keep calling until it
    // has moved all its bytes.
    explicit MemoryStream(int32_t most, std::vector<uint8_t> bytes = {})
        : most(most), bytes(std::move(bytes)) {}
    vst3::tresult VST3CALL queryInterface(const vst3::TUID, void** object) override {
        *object = nullptr;
        return vst3::kNoInterface;
    }
    // No reference counting: the stream lives on the test's stack.
    uint32_t VST3CALL addRef() override { return 1; }
    uint32_t VST3CALL release() override { return 1; }
    // Moves the smallest of the request, `most` and the bytes left, and always returns kResultOk.
    // A short or zero count, not the result code, marks the end of the data.
    vst3::tresult VST3CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        const auto n = static_cast<int32_t>(std::min<size_t>(
            {static_cast<size_t>(numBytes), static_cast<size_t>(most), bytes.size() - position}));
        if (n > 0) {
            std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        }
        position += static_cast<size_t>(n);
        *numBytesRead = n;
        return vst3::kResultOk;
    }
    vst3::tresult VST3CALL write(void* buffer, int32_t numBytes,
                                 int32_t* numBytesWritten) override {
        // When set, every write fails and nothing is appended.
        if (failWrites) {
            *numBytesWritten = 0;
            return vst3::kResultFalse;
        }
        // Writes append to the same vector that reads consume from `position`, so a stream that
        // was just written can be read back from its start.
        const int32_t n = std::min(numBytes, most);
        const auto* b = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + n);
        *numBytesWritten = n;
        return vst3::kResultOk;
    }
    // Seeking is refused, so the stream can only be consumed forward.
    vst3::tresult VST3CALL seek(int64_t, int32_t, int64_t*) override {
        return vst3::kNotImplemented;
    }
    vst3::tresult VST3CALL tell(int64_t* p) override {
        *p = static_cast<int64_t>(position);
        return vst3::kResultOk;
    }

    int32_t most;
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool failWrites = false;
};

TEST(Vst3State, TheBytesFollowTheDocumentedLayout) {
    auto programs = distinctPrograms();
    // The encoder's output must equal a hand-built image of the same programs, with current
    // program 6.
    const std::vector<uint8_t> written = encodeState(*programs);
    HandState hand;
    hand.current = 6;
    hand.name = [&](int32_t n) { return std::string(programs->programs[n].name); };
    hand.value = [&](int32_t n, int32_t i) { return programs->programs[n].values[i]; };
    EXPECT_EQ(written, hand.bytes());
}

TEST(Vst3State, ARoundTripThroughAHostsStreamReproducesEveryProgram) {
    auto saved = distinctPrograms();
    // One byte per call, a middle size, and a cap larger than the whole state.
    for (int32_t most : {1, 1000, 1 << 20}) {
        MemoryStream stream(most);
        ASSERT_EQ(writeState(&stream, *saved), vst3::kResultOk);
        auto restored = std::make_unique<Programs>();
        resetPrograms(*restored);
        ASSERT_EQ(readState(&stream, *restored), vst3::kResultOk) << most;
        EXPECT_TRUE(samePrograms(*restored, *saved)) << most;
    }
}

TEST(Vst3State, AStateOneParameterShortLoadsItsValuesAndTheMissingOneTakesItsDefault) {
    auto programs = distinctPrograms();
    HandState shortState;
    shortState.values = N - 1;
    // Both bytes() calls build equal vectors. Each temporary lives until the end of the statement,
    // so data() stays valid while decodeState runs.
    ASSERT_TRUE(decodeState(shortState.bytes().data(), shortState.bytes().size(), *programs));
    for (int32_t n = 0; n < kProgramCount; ++n) {
        EXPECT_EQ(programs->programs[n].name, "p" + std::to_string(n));
        for (int32_t i = 0; i < N - 1; ++i) {
            ASSERT_EQ(programs->programs[n].values[i], groups::paramInfo(i).maximum);
        }
        // The parameter the short state lacks takes its table default in every program, and the
        // current program comes from the state (0).
        EXPECT_EQ(programs->programs[n].values[N - 1], groups::paramDefault(N - 1));
    }
    EXPECT_EQ(programs->current, 0);
}

TEST(Vst3State, AStateOfALaterVersionLoadsWhatThisOneKnows) {
    auto programs = distinctPrograms();
    HandState later;
    // A later version carries one extra value per program (12345, stored after the known ones) and
    // seven extra trailing bytes. Both must be skipped.
    later.version = kStateVersion + 1;
    later.values = N + 1;
    later.value = [](int32_t n, int32_t i) {
        return i == N ? 12345.0f : static_cast<float>(groups::paramInfo(i).minimum) + 0 * n;
    };
    later.tail = {1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint8_t> bytes = later.bytes();
    ASSERT_TRUE(decodeState(bytes.data(), bytes.size(), *programs));
    for (int32_t n = 0; n < kProgramCount; ++n) {
        for (int32_t i = 0; i < N; ++i) {
            ASSERT_EQ(programs->programs[n].values[i], groups::paramInfo(i).minimum);
        }
    }
}

TEST(Vst3State, ValuesAreClampedAndTheCurrentProgramAndCountsKeptInRange) {
    auto programs = distinctPrograms();
    auto before = distinctPrograms();
    HandState odd;
    // 42 is past the last program, and the check below expects it clamped to kProgramCount-1.
    odd.current = 42;
    odd.count = 3; // the programs a state lacks stay as they are
    // Odd parameters get +infinity, which must clamp to the maximum. Even ones get -1000, which
    // must clamp to the minimum.
    odd.value = [](int32_t, int32_t i) {
        return i % 2 ? std::numeric_limits<float>::infinity() : -1000.0f;
    };
    ASSERT_TRUE(decodeState(odd.bytes().data(), odd.bytes().size(), *programs));
    EXPECT_EQ(programs->current, kProgramCount - 1);
    for (int32_t i = 0; i < N; ++i) {
        const groups::ParamInfo info = groups::paramInfo(i);
        // Program 2 is the last one this state carries.
        ASSERT_EQ(programs->programs[2].values[i], i % 2 ? info.maximum : info.minimum);
    }
    for (int32_t n = 3; n < kProgramCount; ++n) {
        EXPECT_EQ(std::memcmp(&programs->programs[n], &before->programs[n], sizeof(Program)), 0);
    }

    // Programs beyond the ones held are dropped, while the tenth (index 9) is still loaded. A
    // negative current program clamps to 0.
    HandState many;
    many.current = -5;
    many.count = kProgramCount + 2;
    ASSERT_TRUE(decodeState(many.bytes().data(), many.bytes().size(), *programs));
    EXPECT_EQ(programs->current, 0);
    EXPECT_STREQ(programs->programs[9].name, "p9");
}

TEST(Vst3State, ADamagedStateChangesNothing) {
    auto programs = distinctPrograms();
    auto before = distinctPrograms();
    // A damaged state must fail both through decodeState and through readState, and in both cases
    // leave every program exactly as it was.
    auto refused = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        EXPECT_FALSE(decodeState(bytes.data(), bytes.size(), *programs)) << what;
        EXPECT_TRUE(samePrograms(*programs, *before)) << what;
        MemoryStream stream(4096, bytes);
        EXPECT_EQ(readState(&stream, *programs), vst3::kResultFalse) << what;
        EXPECT_TRUE(samePrograms(*programs, *before)) << what;
    };
    const std::vector<uint8_t> good = HandState{}.bytes();
    // Every cut within the first 64 bytes (header and first name), then every 97th byte through
    // the values. Cut 0 tests empty input.
    for (size_t cut = 0; cut < good.size(); cut += (cut < 64 ? 1 : 97)) {
        refused(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)),
                "cut at " + std::to_string(cut));
    }
    std::vector<uint8_t> magic = good;
    // Only the last magic byte differs.
    magic[3] = '2';
    refused(magic, "another magic");
    HandState s;
    s.version = 0;
    refused(s.bytes(), "version 0");
    s = HandState{};
    s.count = 0;
    refused(s.bytes(), "no programs");
    s = HandState{};
    s.values = 0;
    refused(s.bytes(), "programs of no values");
    s = HandState{};
    // The bad value is the very last one in the state. Since nothing may change, nothing can be
    // applied before the whole state has been checked.
    s.value = [](int32_t n, int32_t i) { return n == 9 && i == 5 ? std::nanf("") : 0.0f; };
    refused(s.bytes(), "a value that is not a number, in the last program");
    s = HandState{};
    // The length constructor keeps the embedded NUL, giving a three-byte name.
    s.name = [](int32_t n) { return n == 4 ? std::string("a\0b", 3) : std::string("x"); };
    refused(s.bytes(), "a name holding a NUL");
    s = HandState{};
    s.name = [](int32_t) { return std::string(5000, 'x'); };
    refused(s.bytes(), "names longer than any version keeps");
    // Null data of zero length is refused.
    EXPECT_FALSE(decodeState(nullptr, 0, *programs));
}

TEST(Vst3State, StreamsThatFailOrAreMissing) {
    auto programs = distinctPrograms();
    MemoryStream failing(4096);
    // A stream that refuses writes gives kResultFalse. A null stream gives kInvalidArgument for
    // both writing and reading, and a stream with no bytes reads as kResultFalse.
    failing.failWrites = true;
    EXPECT_EQ(writeState(&failing, *programs), vst3::kResultFalse);
    EXPECT_EQ(writeState(nullptr, *programs), vst3::kInvalidArgument);
    EXPECT_EQ(readState(nullptr, *programs), vst3::kInvalidArgument);
    MemoryStream empty(4096);
    EXPECT_EQ(readState(&empty, *programs), vst3::kResultFalse);
}

} // namespace
