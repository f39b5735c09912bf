// The standalone host's settings file and its table of keys, natively: what it writes reads
// back the same, a file that does not read as settings is refused whole (the host then starts
// with its defaults), and the key table names every assigned key with its note or function.
#include "HostSettings.h"
#include "KeyTable.h"

#include <gtest/gtest.h>

namespace {

TEST(HostSettingsTest, WhatIsWrittenReadsBackTheSame) {
    host::HostSettings written;
    written.port = "Synth = Port, 2";
    written.channel = 16;
    written.placed = true;
    written.windowX = -1200; // a monitor left of the main one
    written.windowY = 37;
    written.bank = "C:\\Users\\me\\My Banks\\live=set.fxb";
    host::HostSettings read;
    std::string error;
    ASSERT_TRUE(host::parseSettings(host::settingsText(written), read, error)) << error;
    EXPECT_EQ(read, written);

    const host::HostSettings defaults;
    ASSERT_TRUE(host::parseSettings(host::settingsText(defaults), read, error)) << error;
    EXPECT_EQ(read, defaults);
    EXPECT_FALSE(read.placed);
}

TEST(HostSettingsTest, ReadsLinesEditedOnWindowsAndPassesOverWhatItDoesNotKnow) {
    host::HostSettings read;
    std::string error;
    ASSERT_TRUE(host::parseSettings("# zabrin-host settings\r\nchannel=3\r\n\r\n# a comment\r\n"
                                    "colour=green\r\nwindow=10,20\r\n",
                                    read, error))
        << error;
    EXPECT_EQ(read.channel, 3);
    EXPECT_TRUE(read.placed);
    EXPECT_EQ(read.windowX, 10);
    EXPECT_EQ(read.windowY, 20);
    EXPECT_EQ(read.port, "");
}

TEST(HostSettingsTest, RefusesADamagedFileWhole) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const std::string header = "# zabrin-host settings\n";
    const Case cases[] = {
        {"empty", "", "does not start with"},
        {"someone else's file", "[Settings]\nchannel=2\n", "does not start with"},
        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0", 10), "does not start with"},
        {"a line without a value", header + "channel=2\nport\n", "not key=value"},
        {"a control character", header + std::string("port=A\x01B\n"), "not key=value"},
        {"a NUL inside", header + std::string("port=A\0B\n", 9), "not key=value"},
        {"channel 0", header + "channel=0\n", "channel"},
        {"channel 17", header + "channel=17\n", "channel"},
        {"channel in words", header + "channel=two\n", "channel"},
        {"channel with a tail", header + "channel=2x\n", "channel"},
        {"a huge channel", header + "channel=99999999999999999999\n", "channel"},
        {"one coordinate", header + "window=10\n", "window"},
        {"a far-off window", header + "window=10,9999999\n", "window"},
        {"cut in the middle", header + "port=Synth\nchannel=", "channel"},
    };
    for (const Case& c : cases) {
        host::HostSettings read;
        read.port = "kept";
        read.channel = 9;
        std::string error;
        EXPECT_FALSE(host::parseSettings(c.text, read, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(read.port, "kept") << c.what << ": nothing of a damaged file is taken";
        EXPECT_EQ(read.channel, 9) << c.what;
    }
}

TEST(KeyTableTest, NamesEveryAssignedKeyWithItsNoteOrFunction) {
    std::vector<float> assignments(host::kComputerKeys, -1.0f);
    assignments[29] = 60.0f;  // A
    assignments[56] = -2.0f;  // space
    assignments[59] = -3.0f;  // left arrow
    assignments[61] = -4.0f;  // right arrow
    assignments[0] = 127.9f;  // read as 127, by truncation
    assignments[13] = -0.5f;  // truncates to 0: C-2
    assignments[28] = -12.0f; // nothing the plug-in plays
    assignments[41] = 128.0f; // nor this
    assignments[14] = 3e9f;   // nor values beyond any code or note
    assignments[15] = -1e38f;
    const std::string expected = "Key             Plays\r\n"
                                 "` (backtick)    G8\r\n"
                                 "Backspace       C-2\r\n"
                                 "A               C3\r\n"
                                 "Space           sustain pedal\r\n"
                                 "Left            octave down\r\n"
                                 "Right           octave up\r\n";
    EXPECT_EQ(host::keyTableText(assignments), expected);
    EXPECT_EQ(host::computerKeyName(53), "Right Shift");
    EXPECT_EQ(host::computerKeyName(62), "");
}

} // namespace
