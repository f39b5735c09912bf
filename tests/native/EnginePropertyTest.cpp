// Thousands of random steps of key presses and releases, octave and sustain keys, program
// switches, assignment changes and the keyboard switch; then every key comes up. Whatever
// happened, every Note On was answered by a Note Off of the same note, the pedal came up,
// no shift stuck, and every message is well formed.
#include "EngineFixture.h"

#include <map>
#include <random>

using namespace testing_host;

namespace {

using EnginePropertyTest = EngineFixture;

TEST_F(EnginePropertyTest, EveryPressIsAnsweredWhateverHappensMeanwhile) {
    std::vector<int> codes;
    for (int k = 0; k < 62; ++k) {
        codes.push_back(plugin().parameterDescriptor(core::kQwertyFirst + k)->code);
    }
    std::vector<MidiBytes> sent;
    auto run = [&](int blocks) {
        host.process(blocks);
        for (const MidiBytes& m : host.takeMidi()) {
            sent.push_back(m);
        }
    };
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        for (int step = 0; step < 5000; ++step) {
            switch (pick(10)) {
            case 0:
                host.dispatch(vst::effSetProgram, 0, pick(4));
                break;
            case 1:
                plugin().setParameter(core::kAssignmentFirst + pick(62),
                                      static_cast<float>(pick(135) - 6));
                break;
            case 2:
                setNotified(core::kParamKeyboardOn, pick(4) == 0 ? 0.0f : 1.0f);
                break;
            case 3:
                setNotified(core::kParamTranspose, static_cast<float>(pick(101)) / 100.0f);
                break;
            default:
                headless::setKeyDown(codes[static_cast<size_t>(pick(62))], pick(2) == 0);
                break;
            }
            run(1);
        }
        for (int code : codes) {
            headless::setKeyDown(code, false);
        }
        setNotified(core::kParamKeyboardOn, 1.0f);
        run(1);
        EXPECT_EQ(plugin().keyboardEngine().octaveDown(), 0) << seed;
        EXPECT_EQ(plugin().keyboardEngine().octaveUp(), 0) << seed;
    }

    std::map<int, int> sounding;
    int pedal = 0;
    int noteOns = 0;
    for (const MidiBytes& m : sent) {
        ASSERT_TRUE(m[0] == 0x90 || m[0] == 0xB0) << hex(m);
        ASSERT_LT(m[1], 0x80) << hex(m);
        ASSERT_LT(m[2], 0x80) << hex(m);
        ASSERT_EQ(m[3], 0) << hex(m);
        if (m[0] == 0xB0) {
            ASSERT_EQ(m[1], 64) << hex(m);
            pedal += m[2] == 127 ? 1 : -1;
            ASSERT_GE(pedal, 0);
        } else if (m[2] != 0) {
            ++sounding[m[1]];
            ++noteOns;
        } else if (sounding[m[1]] > 0) {
            --sounding[m[1]]; // a Note On sent with velocity 0 also comes here; it is harmless
        }
    }
    EXPECT_GT(noteOns, 1000) << "the walk must actually play";
    for (auto [note, count] : sounding) {
        EXPECT_EQ(count, 0) << "note " << note << " hangs";
    }
    EXPECT_EQ(pedal, 0) << "the sustain pedal stayed down";
}

} // namespace
