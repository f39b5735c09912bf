// The computer keys on keyboards that are not US: each character key is a place on the
// keyboard that polls the code the layout in force gives that place, and shows and names
// that layout's characters; notes never hang across a change of layout.
#include "EditorFixture.h"
#include "EngineFixture.h"

#include "platform/headless/HeadlessKeyboardLayout.h"

#include <atomic>
#include <cstdio>
#include <thread>

using namespace testing_host;

namespace {

using groups::QwertyGroup;

// Dispatches the opcode into a zeroed 64-byte buffer and returns its text, so an opcode that
// writes nothing yields an empty string.
std::string hostText(TestHost& host, int32_t opcode, int32_t index) {
    char text[64] = {};
    host.dispatch(opcode, index, 0, text);
    return text;
}

// "90 NN VV 00" for key k's note in the loaded program.
std::string noteOn(core::PerformerEffect& plugin, int key, int velocity) {
    // The expected note is read back from the key's assignment parameter, truncated to int, so it
    // follows whatever the test assigned; 16 bytes hold the 11 characters of "90 NN VV 00" and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "90 %02X %02X 00",
                  static_cast<int>(plugin.getParameter(core::kAssignmentFirst + key)), velocity);
    return text;
}

// Adds to the engine fixture a way to change the layout the same way a host's resume would.
class KeyboardLayoutTest : public EngineFixture {
protected:
    // A host's resume: one of the interface-thread calls at which the layout is looked at.
    void switchLayout(platform::KeyboardLayout layout) {
        // The layout must be in force before the resume is dispatched, since the resume is where
        // it is read; in the other order the keys would keep the previous layout until the next
        // such call.
        headless::setActiveKeyboardLayout(layout);
        host.dispatch(vst::effMainsChanged, 0, 1);
    }
};

TEST_F(KeyboardLayoutTest, UsLayoutLeavesEveryKeyAsLaidOut) {
    QwertyGroup& keys = plugin().qwertyGroup();
    int places = 0;
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        const QwertyGroup::HomeKey home = QwertyGroup::homeKey(k);
        const groups::ParamDescriptor& d = keys.descriptor(k);
        EXPECT_EQ(d.code, home.code) << k;
        EXPECT_STREQ(d.name, home.name) << k;
        EXPECT_STREQ(d.text, home.text) << k;
        EXPECT_EQ(hostText(host, vst::effGetParamName, core::kQwertyFirst + k), home.name) << k;
        EXPECT_EQ(hostText(host, vst::effGetParamLabel, core::kQwertyFirst + k), home.text) << k;
        // A zero scan code marks a key that is not one of the layout's places, so only the nonzero
        // ones are counted and checked against the US table.
        if (const int scan = QwertyGroup::scanCode(k)) {
            ++places;
            EXPECT_EQ(platform::layoutVirtualKey(headless::usLayout(), scan), home.code) << k;
        }
    }
    EXPECT_EQ(places, 47) << "letters, digits and punctuation follow the layout";
    // The layout never changed, so the host is never asked to re-read the parameter names.
    EXPECT_TRUE(host.callsWith(vst::audioMasterUpdateDisplay).empty());
}

TEST_F(KeyboardLayoutTest, KeysTakeTheCodesAndLegendsOfTheirPlaces) {
    struct Row {
        const char* layout;
        int key;
        int code;
        const char* name;
        const char* text;
    };
    // Each row gives, for one layout and key index, the code that key should poll and the texts
    // the host reads as its name and its label.
    const Row rows[] = {
        {"de", 0, 0xDC, "°", "^"},  {"de", 3, 0x33, "§", "3"},  {"de", 11, 0xDB, "?", "ß"},
        {"de", 20, 'Z', "", "Z"},   {"de", 25, 0xBA, "", "Ü"},  {"de", 38, 0xC0, "", "Ö"},
        {"de", 42, 'Y', "", "Y"},   {"de", 51, 0xBD, "_", "-"}, {"de", 56, 0x20, "", "spacebar"},
        {"fr", 0, 0xDE, "", "²"},   {"fr", 1, 0x31, "1", "&"},  {"fr", 2, 0x32, "2", "é"},
        {"fr", 15, 'A', "", "A"},   {"fr", 29, 'Q', "", "Q"},   {"fr", 38, 'M', "", "M"},
        {"fr", 48, 0xBC, "?", ","}, {"fr", 51, 0xDF, "§", "!"}, {"fr", 40, 0x0D, "", "enter"},
    };
    // Only each layout's own rows are checked; "us" has no rows, but switching to it makes the
    // loop after this one run against a real change back.
    for (const char* layout : {"de", "fr", "us"}) {
        switchLayout(std::string(layout) == "de"   ? headless::germanLayout()
                     : std::string(layout) == "fr" ? headless::frenchLayout()
                                                   : headless::usLayout());
        for (const Row& r : rows) {
            if (std::string(r.layout) != layout) {
                continue;
            }
            const groups::ParamDescriptor& d = plugin().qwertyGroup().descriptor(r.key);
            EXPECT_EQ(d.code, r.code) << layout << " " << r.key;
            EXPECT_EQ(hostText(host, vst::effGetParamName, core::kQwertyFirst + r.key), r.name)
                << layout << " " << r.key;
            EXPECT_EQ(hostText(host, vst::effGetParamLabel, core::kQwertyFirst + r.key), r.text)
                << layout << " " << r.key;
        }
    }
    // Back on US, every key is as it was laid out.
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        const groups::ParamDescriptor& d = plugin().qwertyGroup().descriptor(k);
        EXPECT_EQ(d.code, QwertyGroup::homeKey(k).code) << k;
        EXPECT_STREQ(d.name, QwertyGroup::homeKey(k).name) << k;
        EXPECT_STREQ(d.text, QwertyGroup::homeKey(k).text) << k;
    }
    // There is one update-display call per switch in the loop above, since each of the three
    // switches changes the layout.
    EXPECT_EQ(host.callsWith(vst::audioMasterUpdateDisplay).size(), 3u)
        << "the host re-reads the names at each change";
}

TEST_F(KeyboardLayoutTest, PlacesWithoutCodeOrCharactersKeepTheKeysOwn) {
    // Only the Q place has a code, and it types nothing.
    switchLayout(headless::defineKeyboardLayout({{0x10, 0x41, "", "", false}}));
    // The Q place's code is taken, but as it types nothing the key keeps its own text; W's place
    // has no code, so W keeps both its code and its text.
    const groups::ParamDescriptor& q = plugin().qwertyGroup().descriptor(15);
    EXPECT_EQ(q.code, 0x41);
    EXPECT_STREQ(q.text, "Q");
    const groups::ParamDescriptor& w = plugin().qwertyGroup().descriptor(16);
    EXPECT_EQ(w.code, 'W');
    EXPECT_STREQ(w.text, "W");
}

TEST_F(KeyboardLayoutTest, GermanKeysPlayTheNotesOfTheirPlaces) {
    switchLayout(headless::germanLayout());
    EXPECT_TRUE(block().empty()); // the first block after the change takes the moved codes
    struct Row {
        int virtualKey;
        int key; // the place whose note it plays
    };
    for (Row r : {Row{'Z', 20}, Row{'Y', 42}, Row{0xBA, 25}, Row{0xC0, 38}, Row{'A', 29}}) {
        // 30 + key gives each place a distinct note, so a wrong mapping shows as a wrong note; key
        // 20 gets 50, expected as "90 32 7F 00".
        plugin().setParameter(core::kAssignmentFirst + r.key, static_cast<float>(30 + r.key));
        down(r.virtualKey);
        EXPECT_EQ(block(), Messages{noteOn(plugin(), r.key, 127)}) << r.virtualKey;
        up(r.virtualKey);
        EXPECT_EQ(block(), Messages{noteOn(plugin(), r.key, 0)}) << r.virtualKey;
    }
}

TEST_F(KeyboardLayoutTest, KeyHeldAcrossALayoutChangeSendsItsNoteOffOnRelease) {
    down('Y'); // the key right of T, key 20
    EXPECT_EQ(block(), Messages{noteOn(plugin(), 20, 127)});
    switchLayout(headless::germanLayout());
    // The place left of X (key 42) now polls 'Y', which is down for key 20's press: no note.
    EXPECT_TRUE(block().empty());
    up('Y');
    // Key 20's Note Off still comes, though key 20 now polls 'Z': the release answers the press it
    // belongs to.
    EXPECT_EQ(block(), Messages{noteOn(plugin(), 20, 0)});
    EXPECT_TRUE(block().empty());

    down('Z');
    EXPECT_EQ(block(), Messages{noteOn(plugin(), 20, 127)});
    switchLayout(headless::usLayout());
    // 'Y' is already down when key 20 takes it back, so it is taken as state and starts no note.
    down('Y'); // under US, key 20 again; 'Z' still holds its own press
    EXPECT_TRUE(block().empty());
    // Key 20's note, started by 'Z' under German, ends when 'Z' comes up.
    up('Z');
    EXPECT_EQ(block(), Messages{noteOn(plugin(), 20, 0)});
    up('Y');
    EXPECT_TRUE(block().empty()) << "the press taken as state answers nothing";
}

TEST_F(KeyboardLayoutTest, LayoutChangesWhileTheAudioThreadPlays) {
    std::atomic<bool> stop{false};
    // The audio thread processes without pause while this thread toggles keys and layouts, so
    // polls and layout changes interleave.
    std::thread audio([&] {
        while (!stop.load()) {
            host.process();
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Different periods for the two keys (every third and every fifth step) make their presses
        // and releases fall across layout changes in many combinations; at i = 3, for example, 'Y'
        // is down and 'Z' is up.
        headless::setKeyDown('Y', i % 3 == 0);
        headless::setKeyDown('Z', i % 5 == 0);
        switchLayout(i % 2 ? headless::germanLayout() : headless::usLayout());
    }
    headless::setKeyDown('Y', false);
    headless::setKeyDown('Z', false);
    stop.store(true);
    audio.join();
    // With both keys up and the thread stopped, processing once more lets the last releases go out
    // before the count.
    host.process(2);
    int sounding = 0;
    for (const MidiBytes& m : host.takeMidi()) {
        // A Note On with nonzero velocity counts +1 and one with velocity 0 (a note-off) counts
        // -1, so an unanswered note leaves the sum above zero.
        sounding += m[2] != 0 ? 1 : -1;
    }
    EXPECT_EQ(sounding, 0) << "every Note On has its note-off";
}

// A host thread asks for the keys' names and labels while the layout changes under them:
// every answer is one layout's whole text, never a mix of two.
TEST_F(KeyboardLayoutTest, LegendsReadWhileTheLayoutChanges) {
    constexpr int32_t kKey = 38; // ";" on US, "Ö" on German
    auto legends = [&] {
        char name[64] = {};
        char label[64] = {};
        host.dispatch(vst::effGetParamName, core::kQwertyFirst + kKey, 0, name);
        host.dispatch(vst::effGetParamLabel, core::kQwertyFirst + kKey, 0, label);
        return std::string(name) + "|" + label;
    };
    switchLayout(headless::germanLayout());
    const std::string german = legends();
    switchLayout(headless::usLayout());
    const std::string us = legends();
    // The two labels must differ, or a mixed read could not be told apart from either one.
    ASSERT_NE(german, us);

    std::atomic<bool> stop{false};
    std::string mixed;
    std::thread reader([&] {
        // The reader stops at the first label that matches neither layout, or when told to stop.
        while (!stop.load() && mixed.empty()) {
            char text[64] = {};
            host.dispatch(vst::effGetParamLabel, core::kQwertyFirst + kKey, 0, text);
            const std::string label = text;
            // Only the label part, after the '|', is compared, since the reader asks only for the
            // label.
            if (label != us.substr(us.find('|') + 1) &&
                label != german.substr(german.find('|') + 1)) {
                mixed = label;
            }
        }
    });
    for (int i = 0; i < 400; ++i) {
        switchLayout(i % 2 ? headless::usLayout() : headless::germanLayout());
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(mixed, "");
}

class KeyboardLayoutEditorTest : public EditorTest {};

TEST_F(KeyboardLayoutEditorTest, OpenEditorFollowsALayoutChangeAtIdle) {
    const platform::WindowHandle window = open();
    // A first idle, then draining invalidations and text draws, so the checks below see only what
    // the layout change causes.
    host.dispatch(vst::effEditIdle);
    headless::takeInvalidations();
    headless::takeTextDraws();
    // No resume is dispatched here: the open editor's idle is what notices the new layout.
    headless::setActiveKeyboardLayout(headless::frenchLayout());
    host.dispatch(vst::effEditIdle);
    const std::vector<headless::Invalidation> repaints = headless::takeInvalidations();
    // The change yields one repaint into the open window, and the host is told once to re-read the
    // names.
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0].window, window);
    EXPECT_EQ(repaints[0].area.left, 121);
    EXPECT_EQ(repaints[0].area.top, 26);
    EXPECT_EQ(repaints[0].area.right, 121 + 318);
    EXPECT_EQ(repaints[0].area.bottom, 26 + 4 * 29 + 29);
    EXPECT_EQ(host.callsWith(vst::audioMasterUpdateDisplay).size(), 1u);

    headless::paintAll(window);
    bool sawA = false, sawE = false;
    for (const headless::TextDraw& t : headless::takeTextDraws()) {
        // Each flag is set only when the text is drawn at its exact position.
        sawA |= t.text == "A" && t.area.left == 121 + 31 && t.area.top == 26 + 29 + 1;
        sawE |= t.text == "é" && t.area.left == 121 + 44 && t.area.top == 26 + 10;
    }
    EXPECT_TRUE(sawA) << "the Q place shows A";
    EXPECT_TRUE(sawE) << "the 2 place shows é under 2";

    // A second idle with the layout unchanged must not repaint again.
    host.dispatch(vst::effEditIdle);
    EXPECT_TRUE(headless::takeInvalidations().empty()) << "no change, no repaint";
}

} // namespace
