// The host keeps the user's programs in a bank file: loaded at start, saved on exit, byte for
// byte the same when nothing changed in between; a file it cannot trust is refused before
// anything changes, and left as it was. The bank format itself is tested natively; here the
// real host runs on the real plug-in. The host opens its window, so these run with the input
// tests (a window of another test must not come between the demo's clicks and the editor).
#include "BankFile.h"
#include "ChildProcess.h"
#include "PluginFixture.h"

#include <windows.h>

using namespace wine_test;

namespace {

class HostBankTest : public PluginTest {
protected:
    void TearDown() override {
        for (const std::string& file : made) {
            DeleteFileA(file.c_str());
            DeleteFileA((file + ".tmp").c_str());
        }
    }

    // A file beside the test program, gone before the test and after it.
    std::string scratch(const std::string& name) {
        const std::string path = besideTestProgram(name);
        DeleteFileA(path.c_str());
        DeleteFileA((path + ".tmp").c_str());
        made.push_back(path);
        return path;
    }

    // The plug-in's own programs, as a fresh instance has them, in the file format.
    bank::Bank factoryBank() { return bank::capture(plugin->effect()); }

    static std::vector<uint8_t> bytesOf(const std::string& path) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(bank::readFile(path, bytes, error)) << error;
        return bytes;
    }

    static void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::string error;
        ASSERT_TRUE(bank::writeFileAtomically(path, bytes, error)) << error;
    }

    static bool exists(const std::string& path) {
        return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    std::vector<std::string> made;
};

TEST_F(HostBankTest, LoadsAtStartAndSavesTheSameBytesOnExit) {
    bank::Bank known = factoryBank();
    ASSERT_EQ(known.programs.size(), 10u);
    known.programs[3].name = "Round trip";
    known.programs[0].values[243] = 62.0f; // the A key plays D3 in "Single manual"
    known.programs[2].values[143] = 1.0f;  // "mou on" in "Semitones"
    known.currentProgram = 1;
    const std::vector<uint8_t> written = bank::encode(known);
    const std::string path = scratch("roundtrip.fxb");
    write(path, written);

    const ProcessResult run =
        runBeside("zabrin-host.exe", "--info --seconds 0.3 --bank \"" + path + "\"", 30000);
    ASSERT_TRUE(run.finished) << run.output;
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("-- programs loaded from"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n    3  Round trip\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("-- programs saved to"), std::string::npos) << run.output;
    EXPECT_EQ(bytesOf(path), written) << "the plug-in's programs came back other than they went";
    EXPECT_FALSE(exists(path + ".tmp"));
}

// Some hosts write 0 in the bank's size field: such a bank loads, and is saved back sized.
TEST_F(HostBankTest, TakesABankWhoseSizeFieldIsZero) {
    bank::Bank known = factoryBank();
    known.programs[5].name = "Unsized";
    const std::vector<uint8_t> sized = bank::encode(known);
    std::vector<uint8_t> unsized = sized;
    std::fill(unsized.begin() + 4, unsized.begin() + 8, 0);
    const std::string path = scratch("unsized.fxb");
    write(path, unsized);
    const ProcessResult run =
        runBeside("zabrin-host.exe", "--info --seconds 0.3 --bank \"" + path + "\"", 30000);
    ASSERT_TRUE(run.finished) << run.output;
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("-- programs loaded from"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n    5  Unsized\n"), std::string::npos) << run.output;
    EXPECT_EQ(bytesOf(path), sized);
}

// A bank saved by a version with one parameter fewer or one more: it loads, the parameter it
// lacks keeps the plug-in's own value, and the bank is saved back with this version's.
TEST_F(HostBankTest, LoadsABankOfAVersionWithFewerOrMoreParameters) {
    for (size_t params : {size_t{276}, size_t{278}}) {
        SCOPED_TRACE(std::to_string(params) + " parameters per program");
        bank::Bank expected = factoryBank();
        expected.programs[3].name = "Older or newer";
        expected.programs[3].values[243] = 62.0f; // the A key plays D3
        bank::Bank stored = expected;
        for (bank::Program& p : stored.programs) {
            p.values.resize(params, 0.5f);
        }
        const std::string path = scratch("grown.fxb");
        write(path, bank::encode(stored));
        const ProcessResult run =
            runBeside("zabrin-host.exe", "--info --seconds 0.3 --bank \"" + path + "\"", 30000);
        ASSERT_TRUE(run.finished) << run.output;
        ASSERT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_NE(run.output.find("-- programs loaded from"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\n    3  Older or newer\n"), std::string::npos) << run.output;
        EXPECT_EQ(bytesOf(path), bank::encode(expected));
    }
}

TEST_F(HostBankTest, StartsANewBankWithThePluginsOwnPrograms) {
    const std::string path = scratch("fresh.fxb");
    const ProcessResult run =
        runBeside("zabrin-host.exe", "--seconds 0.3 --bank \"" + path + "\"", 30000);
    ASSERT_TRUE(run.finished) << run.output;
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("does not exist yet"), std::string::npos) << run.output;
    EXPECT_EQ(bytesOf(path), bank::encode(factoryBank()));
    EXPECT_FALSE(exists(path + ".tmp"));
}

TEST_F(HostBankTest, RefusesAFileItCannotTrustAndLeavesItAlone) {
    const std::vector<uint8_t> good = bank::encode(factoryBank());
    const size_t header = 156;           // the bank header
    const size_t program = 56 + 4 * 277; // one program: header, name, values
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    auto changed = [&](size_t at, std::initializer_list<uint8_t> with) {
        std::vector<uint8_t> bytes = good;
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<long>(at));
        return bytes;
    };
    auto cut = [&](size_t length) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length));
    };
    cases.push_back({"a program file, not a bank", changed(8, {'F', 'x', 'C', 'k'}), "not a bank"});
    cases.push_back(
        {"another plug-in's bank", changed(16, {'A', 'B', 'C', 'D'}), "another plug-in"});
    cases.push_back({"275 parameters in program 4",
                     changed(header + 4 * program + 24, {0, 0, 1, 0x13}), "parameters"});
    cases.push_back({"cut inside the header", cut(100), "too short"});
    cases.push_back({"cut inside program 0", cut(header + 30), "truncated"});
    cases.push_back({"cut inside the last value", cut(good.size() - 2), "truncated"});
    cases.push_back({"empty", {}, "too short"});

    const std::string path = scratch("refused.fxb");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(path, c.bytes);
        const ProcessResult run =
            runBeside("zabrin-host.exe", "--seconds 5 --bank \"" + path + "\"", 30000);
        ASSERT_TRUE(run.finished) << run.output;
        EXPECT_EQ(run.exitCode, 1u) << run.output;
        EXPECT_NE(run.output.find("refused: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("no program was changed"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("processReplacing"), std::string::npos) << "it went on running";
        EXPECT_EQ(bytesOf(path), c.bytes) << "the refused file was touched";
        EXPECT_FALSE(exists(path + ".tmp"));
    }
}

} // namespace
