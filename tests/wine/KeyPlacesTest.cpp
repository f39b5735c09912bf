// The real DLL on a US keyboard: the character keys take their codes and legends from the
// system's layout, and on US those are exactly the codes and legends the keys were laid out
// with. Each key is pressed with SendInput and must play its own note; each key's parameter
// name and label are its two legends.
#include "InputInjector.h"
#include "PluginFixture.h"

#include <windows.h>

using namespace wine_test;

namespace {

constexpr int32_t kBlock = 64;
constexpr int32_t kFirstKey = 152;
constexpr int32_t kFirstAssignment = 214;

struct Key {
    const char* name;
    const char* label;
    int code; // 0: a key whose code does not depend on the layout
};

// clang-format off
const Key kKeys[62] = {
    {"~", "`", 0xC0}, {"!", "1", '1'}, {"@", "2", '2'}, {"#", "3", '3'}, {"$", "4", '4'},
    {"%", "5", '5'}, {"^", "6", '6'}, {"&", "7", '7'}, {"*", "8", '8'}, {"(", "9", '9'},
    {")", "0", '0'}, {"_", "-", 0xBD}, {"+", "=", 0xBB}, {"back", "space", 0},
    {"", "tab", 0}, {"", "Q", 'Q'}, {"", "W", 'W'}, {"", "E", 'E'}, {"", "R", 'R'},
    {"", "T", 'T'}, {"", "Y", 'Y'}, {"", "U", 'U'}, {"", "I", 'I'}, {"", "O", 'O'},
    {"", "P", 'P'}, {"{", "[", 0xDB}, {"}", "]", 0xDD}, {"|", "\\", 0xDC},
    {"caps", "lock", 0}, {"", "A", 'A'}, {"", "S", 'S'}, {"", "D", 'D'}, {"", "F", 'F'},
    {"", "G", 'G'}, {"", "H", 'H'}, {"", "J", 'J'}, {"", "K", 'K'}, {"", "L", 'L'},
    {":", ";", 0xBA}, {"\"", "'", 0xDE}, {"", "enter", 0},
    {"", "shift", 0}, {"", "Z", 'Z'}, {"", "X", 'X'}, {"", "C", 'C'}, {"", "V", 'V'},
    {"", "B", 'B'}, {"", "N", 'N'}, {"", "M", 'M'}, {"<", ",", 0xBC}, {">", ".", 0xBE},
    {"?", "/", 0xBF}, {"", "up", 0}, {"", "shft", 0},
    {"", "ctrl", 0}, {"", "alt", 0}, {"", "spacebar", 0}, {"", "alt", 0}, {"", "ctrl", 0},
    {"", "lft", 0}, {"", "dwn", 0}, {"", "rght", 0},
};
// clang-format on

class KeyPlacesTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        switchOn(kBlock);
        plugin->process(kBlock);
        ASSERT_TRUE(takeBytes().empty()) << "a key was down before the test began";
    }

    host::InputInjector input;
};

TEST_F(KeyPlacesTest, UsKeysKeepTheirNamesLabelsAndCodes) {
    for (int k = 0; k < 62; ++k) {
        EXPECT_EQ(plugin->text(vst::effGetParamName, kFirstKey + k), kKeys[k].name) << k;
        EXPECT_EQ(plugin->text(vst::effGetParamLabel, kFirstKey + k), kKeys[k].label) << k;
    }
    // Every character key its own note, so that a wrong code plays a wrong note or none.
    for (int k = 0; k < 62; ++k) {
        plugin->setParameter(kFirstAssignment + k,
                             kKeys[k].code ? static_cast<float>(20 + k) : -1.0f);
    }
    for (int k = 0; k < 62; ++k) {
        if (!kKeys[k].code) {
            continue;
        }
        const auto note = static_cast<uint8_t>(20 + k);
        ASSERT_TRUE(input.keyDown(kKeys[k].code)) << k;
        plugin->process(kBlock);
        EXPECT_EQ(takeBytes(), (std::vector<Bytes>{{0x90, note, 0x7F, 0x00}})) << k;
        ASSERT_TRUE(input.keyUp(kKeys[k].code)) << k;
        plugin->process(kBlock);
        EXPECT_EQ(takeBytes(), (std::vector<Bytes>{{0x90, note, 0x00, 0x00}})) << k;
    }
    EXPECT_EQ(recorder.callCount(vst::audioMasterUpdateDisplay), 0u) << "the layout never changed";
}

} // namespace
