// The host's bank file: the bytes it writes for known programs, the round trip through a
// plug-in, and files it must refuse without changing a single program.
#include "TestHost.h"

#include "BankFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace testing_host;

namespace {

// This version's parameters per program; a bank of 276 is the first version's.
constexpr int kParams = 277;
constexpr size_t kProgramBytes = 56 + 4 * kParams; // one program: header, name, values

// A golden bank built by hand, field by field, for 10 programs of kParams values.
std::vector<uint8_t> goldenBank(int32_t current) {
    std::vector<uint8_t> b;
    auto i32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) {
            b.push_back(static_cast<uint8_t>(v >> s));
        }
    };
    auto chars = [&](const char* four) {
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<uint8_t>(four[i]));
        }
    };
    chars("CcnK");
    i32(156 - 8 + 10 * (56 + 4 * kParams));
    chars("FxBk");
    i32(2);
    chars("ZABR");
    i32(1);
    i32(10);
    i32(static_cast<uint32_t>(current));
    b.insert(b.end(), 124, 0);
    for (int n = 0; n < 10; ++n) {
        chars("CcnK");
        i32(56 + 4 * kParams - 8);
        chars("FxCk");
        i32(1);
        chars("ZABR");
        i32(1);
        i32(kParams);
        char name[28] = {};
        std::snprintf(name, sizeof name, "program %d", n);
        b.insert(b.end(), name, name + 28);
        for (int i = 0; i < kParams; ++i) {
            float v = static_cast<float>(n) + static_cast<float>(i) / 1000.0f;
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            i32(bits);
        }
    }
    return b;
}

bank::Bank knownBank(int32_t current, int params = kParams) {
    bank::Bank k;
    k.pluginId = vst::fourCharCode('Z', 'A', 'B', 'R');
    k.pluginVersion = 1;
    k.currentProgram = current;
    for (int n = 0; n < 10; ++n) {
        bank::Program p;
        p.name = "program " + std::to_string(n);
        for (int i = 0; i < params; ++i) {
            p.values.push_back(static_cast<float>(n) + static_cast<float>(i) / 1000.0f);
        }
        k.programs.push_back(p);
    }
    return k;
}

constexpr int32_t kZabr = vst::fourCharCode('Z', 'A', 'B', 'R');

TEST(BankFileTest, EncodesTheStandardLayoutByteForByte) {
    EXPECT_EQ(bank::encode(knownBank(3)), goldenBank(3));
}

TEST(BankFileTest, RoundTripThroughThePlugin) {
    TestHost host;
    vst::AEffect* effect = host.load();
    ASSERT_NE(effect, nullptr);
    bank::Bank read;
    std::string error;
    ASSERT_TRUE(bank::decode(goldenBank(4), kZabr, 10, kParams, read, error)) << error;
    bank::apply(read, effect);
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 4);
    EXPECT_EQ(host.plugin().getParameter(7), 4.007f);
    EXPECT_STREQ(host.plugin().program(9).name, "program 9");
    EXPECT_EQ(host.plugin().program(0).values[275], 0.275f);
    EXPECT_EQ(bank::encode(bank::capture(effect)), goldenBank(4));
    EXPECT_EQ(host.dispatch(vst::effGetProgram), 4) << "capturing keeps the current program";
}

// Some hosts leave the bank's size field at 0; every other check still holds such a file.
TEST(BankFileTest, TakesABankWhoseSizeFieldIsZero) {
    std::vector<uint8_t> unsized = goldenBank(2);
    std::fill(unsized.begin() + 4, unsized.begin() + 8, 0);
    bank::Bank read;
    std::string error;
    ASSERT_TRUE(bank::decode(unsized, kZabr, 10, kParams, read, error)) << error;
    EXPECT_EQ(bank::encode(read), goldenBank(2)) << "read as the same bank, written sized";
}

// A name field holds at most 27 characters and their terminator; whatever fills it, the name
// read is one that writing the bank keeps, so a bank saved again reads back the same.
TEST(BankFileTest, ReadsANameFieldAsANameItCanWriteBack) {
    struct Case {
        const char* what;
        std::string field; // the 28 bytes of program 5's name
        std::string name;
    };
    const Case cases[] = {
        {"filled, no terminator", std::string(28, 'x'), std::string(27, 'x')},
        {"27 characters", std::string(27, 'y') + '\0', std::string(27, 'y')},
        {"bytes after the terminator", std::string("lead\0junk", 9) + std::string(19, 'z'), "lead"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = goldenBank(0);
        std::memcpy(&file[156 + kProgramBytes * 5 + 28], c.field.data(), 28);
        bank::Bank read;
        std::string error;
        ASSERT_TRUE(bank::decode(file, kZabr, 10, kParams, read, error)) << c.what << ": " << error;
        EXPECT_EQ(read.programs[5].name, c.name) << c.what;
        bank::Bank again;
        ASSERT_TRUE(bank::decode(bank::encode(read), kZabr, 10, kParams, again, error)) << c.what;
        EXPECT_EQ(again.programs[5].name, read.programs[5].name) << c.what << ": written back";
    }
}

TEST(BankFileTest, RefusesBadFilesAndChangesNothing) {
    TestHost host;
    vst::AEffect* effect = host.load();
    ASSERT_NE(effect, nullptr);
    const std::vector<uint8_t> before = bank::encode(bank::capture(effect));
    const std::vector<uint8_t> good = goldenBank(0);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (size_t cut : {size_t{0}, size_t{3}, size_t{100}, size_t{156}, size_t{1000},
                       good.size() - 4, good.size() - 1}) {
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    }
    auto patched = [&](size_t at, const char* four) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], four, 4);
        return b;
    };
    cases.push_back({"wrong chunk magic", patched(0, "RIFF")});
    cases.push_back({"wrong bank magic", patched(8, "FPCh")});
    cases.push_back({"another plug-in", patched(16, "ABCD")});
    cases.push_back({"program magic", patched(156 + 8, "FxCh")});
    cases.push_back({"parameter count", patched(156 + kProgramBytes * 9 + 24, "\0\0\1\x13")});
    cases.push_back({"program count", patched(24, "\0\0\0\x09")});
    cases.push_back({"size field one short", patched(4, "\0\0\x2E\x0B")});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    cases.push_back({"trailing bytes", longer});
    // A size of 0 (as some hosts write) does not excuse a file that is cut or too long.
    std::vector<uint8_t> unsizedCut = patched(4, "\0\0\0\0");
    unsizedCut.resize(unsizedCut.size() - 4);
    cases.push_back({"size 0, truncated", unsizedCut});
    std::vector<uint8_t> unsizedLonger = patched(4, "\0\0\0\0");
    unsizedLonger.push_back(0);
    cases.push_back({"size 0, trailing bytes", unsizedLonger});

    for (const Case& c : cases) {
        bank::Bank read = knownBank(7);
        std::string error;
        EXPECT_FALSE(bank::decode(c.bytes, kZabr, 10, kParams, read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(read.currentProgram, 7) << c.what << ": the output is untouched";
    }
    EXPECT_EQ(bank::encode(bank::capture(effect)), before) << "no program changed";
}

// The counts come from the plug-in's record, and a broken plug-in may declare any. A negative
// count is refused before any size is reckoned from it: with -1 values a program would seem
// 52 bytes long, with -14 none at all, and reading such programs ran past the file's end.
TEST(BankFileTest, RefusesCountsNoPluginCanHave) {
    auto header = [](int32_t count) {
        const std::vector<uint8_t> golden = goldenBank(0);
        std::vector<uint8_t> b(golden.begin(), golden.begin() + 156); // no room to read past
        std::fill(b.begin() + 4, b.begin() + 8, 0); // sizeless, so only the counts decide
        for (int i = 0; i < 4; ++i) {
            b[24 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (24 - 8 * i));
        }
        return b;
    };
    // A program of 52 bytes, as one of -1 values would be: its header, and 24 bytes of name.
    std::vector<uint8_t> shortProgram = goldenBank(0);
    shortProgram.erase(shortProgram.begin(), shortProgram.begin() + 156);
    shortProgram.resize(52);
    std::memcpy(&shortProgram[4], "\0\0\0\x2C", 4);
    std::memcpy(&shortProgram[24], "\xFF\xFF\xFF\xFF", 4);
    std::fill(shortProgram.begin() + 28, shortProgram.end(), 'x');

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t programs;
        int32_t params;
    };
    std::vector<uint8_t> oneShortProgram = header(1);
    oneShortProgram.insert(oneShortProgram.end(), shortProgram.begin(), shortProgram.end());
    const Case cases[] = {
        {"-1 values, a program of 52 bytes", oneShortProgram, 1, -1},
        {"-14 values, a program of no bytes", header(1), 1, -14},
        {"-1 programs", header(-1), -1, -14},
    };
    for (const Case& c : cases) {
        bank::Bank read = knownBank(7);
        std::string error;
        EXPECT_FALSE(bank::decode(c.bytes, kZabr, c.programs, c.params, read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(read.programs.size(), 10u) << c.what << ": the output is untouched";
    }
}

// A bank saved by a version with one parameter fewer or one more than this one loads every
// value this version knows. A parameter the bank lacks keeps the plug-in's own value, which in
// the instance a host loads its bank into is a new program's default; the bank is saved back
// with this version's parameters. Another plug-in's bank is refused at any length.
TEST(BankFileTest, LoadsBanksOfVersionsWithFewerOrMoreParameters) {
    for (int params : {kParams - 1, kParams + 1}) {
        SCOPED_TRACE(std::to_string(params) + " parameters per program");
        TestHost host;
        vst::AEffect* effect = host.load();
        ASSERT_NE(effect, nullptr);
        bank::Bank read;
        std::string error;
        ASSERT_TRUE(
            bank::decode(bank::encode(knownBank(4, params)), kZabr, 10, kParams, read, error))
            << error;
        ASSERT_EQ(read.programs.size(), 10u);
        EXPECT_EQ(read.programs[9].values.size(), params < kParams ? 276u : 277u);
        EXPECT_EQ(read.programs[9].values[274], 9.274f);
        bank::Bank again;
        ASSERT_TRUE(bank::decode(bank::encode(read), kZabr, 10, kParams, again, error)) << error;
        EXPECT_EQ(bank::encode(again), bank::encode(read)) << "read back as it was read";

        bank::apply(read, effect);
        EXPECT_EQ(host.dispatch(vst::effGetProgram), 4);
        EXPECT_STREQ(host.plugin().program(9).name, "program 9");
        EXPECT_EQ(host.plugin().program(5).values[274], 5.274f);
        EXPECT_EQ(host.plugin().program(5).values[275], 5.275f);
        EXPECT_EQ(host.plugin().program(5).values[276],
                  params < kParams ? 1.0f : 5.0f + 276.0f / 1000.0f)
            << "a parameter the bank lacks holds a new program's default: channel 1";
        const bank::Bank saved = bank::capture(effect);
        ASSERT_EQ(saved.programs[5].values.size(), 277u);
        if (params > kParams) {
            EXPECT_EQ(bank::encode(saved), goldenBank(4)) << "the values this version knows";
        }

        bank::Bank foreign = knownBank(4, params);
        foreign.pluginId = vst::fourCharCode('A', 'B', 'C', 'D');
        bank::Bank untouched = knownBank(7);
        EXPECT_FALSE(bank::decode(bank::encode(foreign), kZabr, 10, kParams, untouched, error));
        EXPECT_NE(error.find("another plug-in"), std::string::npos) << error;
        EXPECT_EQ(untouched.currentProgram, 7);
    }
}

TEST(BankFileTest, SavesThroughATemporaryFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zabrin-bank";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "user.fxb").string();
    std::string error;
    ASSERT_TRUE(bank::writeFileAtomically(path, {1, 2, 3}, error)) << error;
    ASSERT_TRUE(bank::writeFileAtomically(path, goldenBank(1), error)) << error;
    std::vector<uint8_t> back;
    ASSERT_TRUE(bank::readFile(path, back, error)) << error;
    EXPECT_EQ(back, goldenBank(1));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(bank::readFile((dir / "missing.fxb").string(), back, error));
    std::filesystem::remove_all(dir);
}

} // namespace
