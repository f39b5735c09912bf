// The real DLL plays: keys pressed with SendInput reach the plug-in through the system's key
// state, the test calls processReplacing as a host's audio thread does, and the MIDI bytes
// that reach the host callback are checked. The mouse is polled by the editor's idle.
// These tests share the desktop's input state and run one at a time.
#include "InputInjector.h"
#include "PluginFixture.h"

#include <windows.h>

#include <cmath>

using namespace wine_test;

namespace {

constexpr int32_t kBlock = 128;
constexpr int32_t kMouseOn = 143;

Bytes noteOn(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x7F, 0x00};
}
Bytes noteOff(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x00, 0x00};
}
const Bytes kSustainOn = {0xB0, 0x40, 0x7F, 0x00};
const Bytes kSustainOff = {0xB0, 0x40, 0x00, 0x00};

class PlayingTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        switchOn(kBlock);
        block();
        ASSERT_TRUE(takeBytes().empty()) << "a key was down before the test began";
    }

    // One audio callback, then what it sent.
    std::vector<Bytes> block() {
        plugin->process(kBlock);
        return takeBytes();
    }

    void program(int p) { plugin->dispatch(vst::effSetProgram, 0, p); }

    host::InputInjector input; // releases whatever a failing test left down
};

TEST_F(PlayingTest, TypicalEventAKeyPlaysMiddleC) {
    ASSERT_TRUE(input.keyDown('A'));
    plugin->process(kBlock);
    const auto records = recorder.takeMidi();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bytes, noteOn(60));
    EXPECT_EQ(records[0].type, vst::kVstMidiType);
    EXPECT_EQ(records[0].byteSize, 24);
    EXPECT_EQ(records[0].deltaFrames, 0);
    EXPECT_TRUE(records[0].duringProcess);

    EXPECT_TRUE(block().empty()) << "a held key sends nothing more";
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOff(60)});
    EXPECT_TRUE(block().empty());
}

TEST_F(PlayingTest, PresetLayouts) {
    struct Row {
        int program;
        int key;  // virtual-key code
        int note; // -1: the key plays nothing in this program
    };
    // No row for the right shift key: Wine reports an injected right shift as the left one.
    const Row rows[] = {
        {0, 'W', 61},      {0, 'K', 72},         {0, VK_OEM_7, 77},  {0, VK_OEM_6, 78},
        {0, 'R', -1},      {0, 'Z', -1},         {1, 'Z', 36},       {1, VK_OEM_2, 52},
        {1, 'S', 37},      {1, 'Q', 59},         {1, '1', 58},       {1, VK_OEM_MINUS, 75},
        {1, 'A', -1},      {2, VK_OEM_3, 36},    {2, 'A', 65},       {2, VK_SPACE, 92},
        {2, VK_RIGHT, 97}, {2, VK_RCONTROL, 94}, {2, VK_LSHIFT, 77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("program " + std::to_string(row.program) + ", key " + std::to_string(row.key));
        program(row.program);
        ASSERT_TRUE(input.keyDown(row.key));
        const auto pressed = block();
        ASSERT_TRUE(input.keyUp(row.key));
        const auto released = block();
        if (row.note < 0) {
            EXPECT_TRUE(pressed.empty());
            EXPECT_TRUE(released.empty());
        } else {
            EXPECT_EQ(pressed, std::vector<Bytes>{noteOn(row.note)});
            EXPECT_EQ(released, std::vector<Bytes>{noteOff(row.note)});
        }
    }
}

TEST_F(PlayingTest, SustainKeyInBothManuals) {
    for (int p : {0, 1}) {
        SCOPED_TRACE("program " + std::to_string(p));
        program(p);
        ASSERT_TRUE(input.keyDown(VK_SPACE));
        EXPECT_EQ(block(), std::vector<Bytes>{kSustainOn});
        ASSERT_TRUE(input.keyUp(VK_SPACE));
        EXPECT_EQ(block(), std::vector<Bytes>{kSustainOff});
    }
}

TEST_F(PlayingTest, OctaveKeysShiftNotesWhileHeld) {
    // Right arrow up an octave, left arrow down; the release sends the note that was sent,
    // even when the octave key comes up first.
    ASSERT_TRUE(input.keyDown(VK_RIGHT));
    EXPECT_TRUE(block().empty()) << "an octave key sends nothing itself";
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOn(72)});
    ASSERT_TRUE(input.keyUp(VK_RIGHT));
    EXPECT_TRUE(block().empty());
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOff(72)});

    // The arrows come after the letters in the scan, so each is pressed a callback ahead.
    ASSERT_TRUE(input.keyDown(VK_LEFT));
    EXPECT_TRUE(block().empty());
    ASSERT_TRUE(input.keyDown('S'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOn(50)});
    ASSERT_TRUE(input.keyDown(VK_RIGHT)); // both held: no shift for the next note
    EXPECT_TRUE(block().empty());
    ASSERT_TRUE(input.keyDown('D'));
    EXPECT_EQ(block(), std::vector<Bytes>{noteOn(64)});
    input.releaseAll();
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOff(50), noteOff(64)}));
}

TEST_F(PlayingTest, KeysOfOneCallbackGoOutInKeyOrder) {
    // Pressed in the other order; the scan runs through the keys in layout order.
    ASSERT_TRUE(input.keyDown('D'));
    ASSERT_TRUE(input.keyDown('W'));
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOn(61), noteOn(60), noteOn(64)}));
    input.releaseAll();
    EXPECT_EQ(block(), (std::vector<Bytes>{noteOff(61), noteOff(60), noteOff(64)}));
}

// The bytes the plug-in must send for `travel` pixels of upward travel on a screen
// `width` pixels wide with the default "sens" of 0.5: pitch bend or a controller.
Bytes bendFor(int travel, int width) {
    const double sensitivity = (0.5 + 0.01) * 3333.0 / width;
    const double value = travel * sensitivity;
    int bend = 8192 - static_cast<int>(std::trunc(value * (-8192.0 / 127.0)));
    bend = bend < 0 ? 0 : (bend > 16383 ? 16383 : bend);
    return {0xE0, static_cast<uint8_t>(bend & 0x7F), static_cast<uint8_t>((bend >> 7) & 0x7F),
            0x00};
}
Bytes modulationFor(int travel, int width) {
    const double sensitivity = (0.5 + 0.01) * 3333.0 / width;
    int n = static_cast<int>(std::trunc(travel * sensitivity));
    n = n < 0 ? 0 : (n > 127 ? 127 : n);
    return {0xB0, 0x01, static_cast<uint8_t>(n), 0x00};
}

TEST_F(PlayingTest, MouseGestureSendsTravelThenZeroOnRelease) {
    plugin->setParameter(kMouseOn, 1.0f);
    program(static_cast<int>(plugin->dispatch(vst::effGetProgram))); // the panel follows
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int x = width / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    struct Row {
        host::MouseButton button;
        Bytes moved; // after 10 pixels up
        Bytes zero;  // on release
    };
    const Row rows[] = {
        {host::MouseButton::kPrimary, bendFor(10, width), {0xE0, 0x00, 0x40, 0x00}},
        {host::MouseButton::kSecondary, modulationFor(10, width), {0xB0, 0x01, 0x00, 0x00}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button == host::MouseButton::kPrimary ? "primary" : "secondary");
        ASSERT_TRUE(input.moveCursor(x, y));
        ASSERT_TRUE(input.buttonDown(row.button));
        plugin->dispatch(vst::effEditIdle); // the poll anchors where the button went down
        ASSERT_TRUE(input.moveCursor(x, y - 10));
        plugin->dispatch(vst::effEditIdle);
        EXPECT_EQ(block(), std::vector<Bytes>{row.moved});
        EXPECT_EQ(block(), std::vector<Bytes>{row.moved}) << "sent on every callback while held";

        ASSERT_TRUE(input.buttonUp(row.button));
        plugin->dispatch(vst::effEditIdle);
        EXPECT_TRUE(takeBytes().empty()) << "the release goes out with the next callback";
        plugin->process(kBlock);
        const auto records = recorder.takeMidi();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].bytes, row.zero);
        EXPECT_TRUE(records[0].duringProcess);
        EXPECT_TRUE(block().empty());
    }
}

// The performer's keys in the real DLL on channel 2: a softer step, the sustain latch, and a
// panic while a key and a mouse button are held, which then start nothing until pressed again.
TEST_F(PlayingTest, PerformerKeysAndAPanicWithAKeyAndAButtonHeld) {
    constexpr int32_t kAssignment1 = 215; // the keys 1, 2 and 3
    constexpr int32_t kMidiChannel = 276;
    plugin->setParameter(kMouseOn, 1.0f);
    plugin->setParameter(kMidiChannel, 2.0f);
    plugin->setParameter(kAssignment1, -10.0f);                      // sustain latch
    plugin->setParameter(kAssignment1 + 1, -11.0f);                  // panic
    plugin->setParameter(kAssignment1 + 2, -5.0f);                   // softer
    program(static_cast<int>(plugin->dispatch(vst::effGetProgram))); // the panel follows
    const auto onChannel2 = [](Bytes b) {
        b[0] = static_cast<uint8_t>(b[0] | 1);
        return b;
    };
    ASSERT_TRUE(input.keyDown('3'));
    EXPECT_TRUE(block().empty());
    ASSERT_TRUE(input.keyUp('3'));
    EXPECT_TRUE(block().empty());
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{{0x91, 0x3C, 0x70, 0x00}})) << "127 a level down: 112";
    ASSERT_TRUE(input.keyDown('1'));
    EXPECT_EQ(block(), (std::vector<Bytes>{{0xB1, 0x40, 0x7F, 0x00}}));
    ASSERT_TRUE(input.keyUp('1'));
    EXPECT_TRUE(block().empty()) << "latched";

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int x = width / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    ASSERT_TRUE(input.moveCursor(x, y));
    ASSERT_TRUE(input.buttonDown(host::MouseButton::kSecondary));
    plugin->dispatch(vst::effEditIdle);
    ASSERT_TRUE(input.moveCursor(x, y - 10));
    plugin->dispatch(vst::effEditIdle);
    const Bytes modulation = onChannel2(modulationFor(10, width));
    EXPECT_EQ(block(), std::vector<Bytes>{modulation});

    ASSERT_TRUE(input.keyDown('2'));
    EXPECT_EQ(block(), (std::vector<Bytes>{modulation,
                                           {0x91, 0x3C, 0x00, 0x00},
                                           {0xB1, 0x40, 0x00, 0x00},
                                           {0xE1, 0x00, 0x40, 0x00},
                                           {0xB1, 0x01, 0x00, 0x00},
                                           {0xB1, 0x7B, 0x00, 0x00}}));
    EXPECT_TRUE(block().empty()) << "the held key and button start nothing";
    ASSERT_TRUE(input.keyUp('2'));
    ASSERT_TRUE(input.keyUp('A'));
    ASSERT_TRUE(input.buttonUp(host::MouseButton::kSecondary));
    plugin->dispatch(vst::effEditIdle);
    EXPECT_TRUE(block().empty()) << "their ends went out with the panic";
}

// A host that suspends while the mouse bends: the centre of the release, found by a poll
// while suspended, goes out in the first block after resume.
TEST_F(PlayingTest, MouseReleasedWhileSuspendedCentresTheBendAfterResume) {
    plugin->setParameter(kMouseOn, 1.0f);
    program(static_cast<int>(plugin->dispatch(vst::effGetProgram))); // the panel follows
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int x = width / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    ASSERT_TRUE(input.moveCursor(x, y));
    ASSERT_TRUE(input.buttonDown(host::MouseButton::kPrimary));
    plugin->dispatch(vst::effEditIdle);
    ASSERT_TRUE(input.moveCursor(x, y - 10));
    plugin->dispatch(vst::effEditIdle);
    EXPECT_EQ(block(), std::vector<Bytes>{bendFor(10, width)});

    plugin->dispatch(vst::effMainsChanged, 0, 0);
    ASSERT_TRUE(input.buttonUp(host::MouseButton::kPrimary));
    plugin->dispatch(vst::effEditIdle);
    EXPECT_TRUE(takeBytes().empty());
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_EQ(block(), (std::vector<Bytes>{{0xE0, 0x00, 0x40, 0x00}}))
        << "in the first block after resume";
    EXPECT_TRUE(block().empty());
}

} // namespace
