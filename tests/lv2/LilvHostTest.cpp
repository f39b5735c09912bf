// The LV2 edition in a lilv host of our own: the bundle loaded as hosts load it, blocks run
// and the output sequence read, keys pressed with XTest on the test display, ports set by the
// host, the factory presets applied, and the state saved and restored both through lilv (as a
// session is) and straight through the state interface with bad states of every kind.
#include "LilvHost.h"
#include "XTestInput.h"

#include <lv2/atom/forge.h>
#include <lv2/presets/presets.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

using namespace lv2_test;

namespace {

constexpr int kEvdevA = 30; // the place of A: note 60 in "Single manual"
constexpr int kEvdevS = 31; // S: note 62
constexpr int kNumParams = 277;
constexpr int kParamVelocity = 136;
constexpr int kParamKeyA = 243; // key A's note

const std::string kState = "urn:zabrin:state#";

// Runs blocks until one carries events (the key watch sees a press a little after XSync).
std::vector<MidiEvent> runUntilEvents(LilvHost& host) {
    std::vector<MidiEvent> events;
    xtest::waitFor([&] { return !(events = host.run()).empty(); });
    return events;
}

std::vector<std::string> bytesOf(const std::vector<MidiEvent>& events) {
    std::vector<std::string> bytes;
    for (const MidiEvent& e : events) {
        EXPECT_EQ(e.frame, 0) << e.bytes;
        bytes.push_back(e.bytes);
    }
    return bytes;
}

class Lv2HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(xtest::display(), nullptr) << "these tests need an X display in $DISPLAY";
        ASSERT_NE(world().plugin, nullptr) << "lilv does not find the plug-in in the bundle";
        ASSERT_NE(host.instance(), nullptr);
        host.activate();
        ASSERT_TRUE(host.run().empty());
    }
    void TearDown() override {
        for (int evdev : {kEvdevA, kEvdevS}) {
            xtest::key(evdev, false);
        }
    }
    // Presses (or releases) a key and returns the MIDI of the first block that has some.
    std::vector<std::string> press(int evdev, bool down = true) {
        xtest::key(evdev, down);
        return bytesOf(runUntilEvents(host));
    }

    LilvHost host;
};

TEST_F(Lv2HostTest, KeyPressAndReleaseSendNoteOnAndOffAtFrameZero) {
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 3C 7F"});
    EXPECT_TRUE(host.run().empty()) << "a held key sends once";
    EXPECT_EQ(press(kEvdevA, false), std::vector<std::string>{"90 3C 00"});
}

TEST_F(Lv2HostTest, PortsChangedByTheHostTakeEffectInThatRun) {
    // Velocity, transposition and a key's note, all set between two blocks.
    host.control("velocity") = 63.0f;
    host.control("transpose") = 7.0f;
    host.control("key_a_note") = 62.0f;
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 45 3F"});
    EXPECT_EQ(press(kEvdevA, false), std::vector<std::string>{"90 45 00"});
    // The keyboard switched off: a key plays nothing.
    host.control("keyboard_on") = 0.0f;
    xtest::key(kEvdevS, true);
    EXPECT_FALSE(xtest::waitFor([&] { return !host.run().empty(); }, 200));
}

// Each control set to a figure as a person types it into a host's generic controls: key A
// (note 60 in "Single manual") then plays exactly what the figure says.
TEST_F(Lv2HostTest, TypedValuesGiveExactlyTheMidiTheySay) {
    struct Case {
        const char* symbol;
        float value;
        std::vector<std::string> keyA; // what pressing A sends then
    };
    const Case cases[] = {
        {"velocity", 100.0f, {"90 3C 64"}},  {"velocity", 1.0f, {"90 3C 01"}},
        {"velocity", 64.4f, {"90 3C 40"}}, // a host's figure between whole numbers: the nearest
        {"transpose", 12.0f, {"90 48 7F"}},  {"transpose", -12.0f, {"90 30 7F"}},
        {"transpose", 11.6f, {"90 48 7F"}},  {"transpose", 36.0f, {"90 60 7F"}},
        {"key_a_note", 62.0f, {"90 3E 7F"}}, {"key_a_note", -2.0f, {"B0 40 7F"}}, // "sustain"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.value));
        const float before = host.control(c.symbol);
        host.control(c.symbol) = c.value;
        EXPECT_EQ(press(kEvdevA), c.keyA);
        press(kEvdevA, false);
        host.control(c.symbol) = before;
    }
    // A switch: off is 0, on any value above it.
    host.control("keyboard_on") = 0.0f;
    xtest::key(kEvdevA, true);
    EXPECT_FALSE(xtest::waitFor([&] { return !host.run().empty(); }, 200));
    xtest::key(kEvdevA, false);
    host.run();
    host.control("keyboard_on") = 0.5f;
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 3C 7F"});
    press(kEvdevA, false);
}

TEST_F(Lv2HostTest, AKeyHeldThroughDeactivateStillEndsItsNote) {
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 3C 7F"});
    host.deactivate();
    xtest::key(kEvdevA, false);
    host.activate();
    EXPECT_EQ(bytesOf(runUntilEvents(host)), std::vector<std::string>{"90 3C 00"});
}

TEST_F(Lv2HostTest, EventsThatDoNotFitTheOutputAreDroppedWhole) {
    // Two presses in one block, and room for the sequence, one event and a third of the next
    // (16 + 24 + 8).
    xtest::key(kEvdevA, true);
    xtest::key(kEvdevS, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // both seen by the key watch
    const std::vector<MidiEvent> events = host.run(256, 48);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bytes, "90 3C 7F");
    EXPECT_TRUE(host.run().empty()) << "what did not fit is not sent later";
}

int32_t savedCurrentProgram(const LilvHost::Properties& props);

LilvState* factoryPreset(const std::string& label) {
    World& w = world();
    LilvNode* presetClass = lilv_new_uri(w.world, LV2_PRESETS__Preset);
    LilvNode* rdfsLabel = lilv_new_uri(w.world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related(w.plugin, presetClass);
    LilvState* found = nullptr;
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(w.world, preset);
        LilvNode* name = lilv_world_get(w.world, preset, rdfsLabel, nullptr);
        if (name && label == lilv_node_as_string(name) && !found) {
            found = lilv_state_new_from_world(w.world, w.urids.mapFeature(), preset);
        }
        lilv_node_free(name);
    }
    lilv_nodes_free(presets);
    lilv_node_free(rdfsLabel);
    lilv_node_free(presetClass);
    return found;
}

TEST_F(Lv2HostTest, FactoryPresetsAreListedByNameAndSetTheirWholeProgram) {
    struct Case {
        const char* label;
        std::vector<std::pair<const char*, float>> ports;
        const char* keyA; // what A plays then
        int32_t program;  // the program the preset selects
    };
    const Case cases[] = {
        {"Double manual",
         {{"key_a_note", -1.0f}, {"key_z_note", 36.0f}, {"key_q_note", 59.0f}},
         nullptr,
         1},
        {"Semitones", {{"key_a_note", 65.0f}, {"key_space_note", 92.0f}}, "90 41 7F", 2},
        {"Single manual", {{"key_a_note", 60.0f}, {"key_space_note", -2.0f}}, "90 3C 7F", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host.control("velocity") = 31.0f; // every preset sets every port: this comes back
        LilvState* preset = factoryPreset(c.label);
        ASSERT_NE(preset, nullptr);
        host.restore(preset);
        lilv_state_free(preset);
        EXPECT_EQ(host.control("velocity"), 127.0f);
        EXPECT_EQ(host.control("program"), static_cast<float>(c.program));
        for (const auto& [symbol, value] : c.ports) {
            EXPECT_EQ(host.control(symbol), value) << symbol;
        }
        if (c.keyA) {
            EXPECT_EQ(press(kEvdevA), std::vector<std::string>{c.keyA});
            press(kEvdevA, false);
            // The state names the program the preset selected.
            EXPECT_EQ(savedCurrentProgram(host.saveProperties()), c.program);
        } else {
            xtest::key(kEvdevA, true);
            EXPECT_FALSE(xtest::waitFor([&] { return !host.run().empty(); }, 200));
            xtest::key(kEvdevA, false);
            host.run();
        }
    }
}

// --- State ---------------------------------------------------------------------------------

// A program object as the plug-in stores it, with the faults a bad state may have.
struct ProgramAtom {
    std::string name = "Mine";
    bool nameTerminated = true;
    std::vector<float> values = std::vector<float>(kNumParams, 0.0f);
    std::string objectType = kState + "Program";
    std::string childType = LV2_ATOM__Float;
    bool withName = true;
    bool extraProperty = false; // a property of a later version
    size_t cut = 0;             // bytes cut off the end

    LilvHost::Property make() const {
        UridMap& urids = world().urids;
        std::vector<uint8_t> buffer(65536);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, urids.mapFeature());
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urids.map(objectType.c_str()));
        if (withName) {
            lv2_atom_forge_key(&forge, urids.map((kState + "programName").c_str()));
            if (nameTerminated) {
                lv2_atom_forge_string(&forge, name.c_str(), static_cast<uint32_t>(name.size()));
            } else {
                lv2_atom_forge_atom(&forge, static_cast<uint32_t>(name.size()),
                                    urids.map(LV2_ATOM__String));
                lv2_atom_forge_write(&forge, name.data(), static_cast<uint32_t>(name.size()));
            }
        }
        lv2_atom_forge_key(&forge, urids.map((kState + "programValues").c_str()));
        lv2_atom_forge_vector(&forge, sizeof(float), urids.map(childType.c_str()),
                              static_cast<uint32_t>(values.size()), values.data());
        if (extraProperty) {
            lv2_atom_forge_key(&forge, urids.map((kState + "programColour").c_str()));
            lv2_atom_forge_int(&forge, 7);
        }
        lv2_atom_forge_pop(&forge, &frame);
        const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
        const uint8_t* body = buffer.data() + sizeof(LV2_Atom);
        return {urids.unmap(atom->type), {body, body + atom->size - cut}};
    }
};

LilvHost::Property intProperty(int32_t value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    return {LV2_ATOM__Int, {bytes, bytes + sizeof value}};
}

// The name and values of program `p` in saved properties.
struct SavedProgram {
    std::string name;
    std::vector<float> values;
};
SavedProgram savedProgram(const LilvHost::Properties& props, int p) {
    SavedProgram program;
    auto it = props.find(kState + "program" + std::to_string(p));
    if (it == props.end()) {
        return program;
    }
    UridMap& urids = world().urids;
    const auto* body = reinterpret_cast<const LV2_Atom_Object_Body*>(it->second.value.data());
    LV2_ATOM_OBJECT_BODY_FOREACH(body, static_cast<uint32_t>(it->second.value.size()), prop) {
        const std::string key = urids.unmap(prop->key);
        if (key == kState + "programName") {
            program.name = static_cast<const char*>(LV2_ATOM_BODY_CONST(&prop->value));
        } else if (key == kState + "programValues") {
            const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(&prop->value);
            const auto* floats = reinterpret_cast<const float*>(vector + 1);
            const size_t count = (prop->value.size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float);
            program.values.assign(floats, floats + count);
        }
    }
    return program;
}

int32_t savedCurrentProgram(const LilvHost::Properties& props) {
    auto it = props.find(kState + "currentProgram");
    int32_t value = -1;
    if (it != props.end() && it->second.value.size() == sizeof value) {
        std::memcpy(&value, it->second.value.data(), sizeof value);
    }
    return value;
}

TEST_F(Lv2HostTest, StateHoldsTheTenProgramsTheirNamesAndTheCurrentProgram) {
    const LilvHost::Properties saved = host.saveProperties();
    EXPECT_EQ(savedCurrentProgram(saved), 0);
    const char* names[] = {"Single manual", "Double manual", "Semitones", "unused", "unused",
                           "unused",        "unused",        "unused",    "unused", "unused"};
    for (int p = 0; p < 10; ++p) {
        SavedProgram program = savedProgram(saved, p);
        EXPECT_EQ(program.name, names[p]);
        ASSERT_EQ(program.values.size(), static_cast<size_t>(kNumParams));
        EXPECT_EQ(program.values[kParamVelocity], 1.0f);
    }
    EXPECT_EQ(savedProgram(saved, 0).values[kParamKeyA], 60.0f);
    EXPECT_EQ(savedProgram(saved, 2).values[kParamKeyA], 65.0f);
}

TEST_F(Lv2HostTest, RestoredStateIsClampedIntoRangeAndLaterVersionsLoadWhatTheyKnow) {
    ProgramAtom mine;
    mine.values[kParamKeyA] = 500.0f;       // above the highest note
    mine.values[kParamVelocity] = -3.0f;    // below 0
    mine.values[kParamVelocity + 2] = 0.6f; // transpose, in range, kept exactly
    mine.values.resize(300, 1.0f);          // 24 parameters of a later version
    mine.extraProperty = true;
    LilvHost::Properties state = {{kState + "currentProgram", intProperty(12)},
                                  {kState + "program4", mine.make()}};
    ASSERT_EQ(host.restoreProperties(state), 0);
    const LilvHost::Properties saved = host.saveProperties();
    EXPECT_EQ(savedCurrentProgram(saved), 9);
    SavedProgram program = savedProgram(saved, 4);
    EXPECT_EQ(program.name, "Mine");
    ASSERT_EQ(program.values.size(), static_cast<size_t>(kNumParams));
    EXPECT_EQ(program.values[kParamKeyA], 127.0f);
    EXPECT_EQ(program.values[kParamVelocity], 0.0f);
    EXPECT_EQ(program.values[kParamVelocity + 2], 0.6f);
    // What the state does not hold stays as it was.
    EXPECT_EQ(savedProgram(saved, 1).name, "Double manual");
}

// A program saved by a version with one parameter fewer or one more than this one: every
// value this version knows loads, and a parameter the program lacks takes a new program's
// default, whatever the program held before.
TEST_F(Lv2HostTest, ProgramsOfVersionsWithFewerOrMoreParametersLoadWhatTheyHold) {
    const std::vector<float> semitones = savedProgram(host.saveProperties(), 2).values;
    ASSERT_EQ(semitones.size(), static_cast<size_t>(kNumParams));
    ASSERT_EQ(semitones[kNumParams - 2], 97.0f); // the right arrow's note
    for (int count : {kNumParams - 1, kNumParams + 1}) {
        SCOPED_TRACE(std::to_string(count) + " values");
        ProgramAtom before;
        before.values[kNumParams - 1] = 5.0f; // the last parameter, the MIDI channel
        ASSERT_EQ(host.restoreProperties({{kState + "program4", before.make()}}), 0);
        ProgramAtom stored;
        stored.name = "Stored";
        stored.values = semitones;
        stored.values[kNumParams - 1] = 9.0f;
        stored.values.resize(static_cast<size_t>(count), 0.5f);
        ASSERT_EQ(host.restoreProperties({{kState + "program4", stored.make()}}), 0);
        const SavedProgram program = savedProgram(host.saveProperties(), 4);
        EXPECT_EQ(program.name, "Stored");
        ASSERT_EQ(program.values.size(), static_cast<size_t>(kNumParams));
        for (int i = 0; i < kNumParams - 1; ++i) {
            ASSERT_EQ(program.values[i], semitones[i]) << i;
        }
        EXPECT_EQ(program.values[kNumParams - 1], count < kNumParams ? 1.0f : 9.0f)
            << "a parameter the program lacks holds a new program's default: channel 1";
    }
}

TEST_F(Lv2HostTest, BadStatesAreRefusedWholeWithNothingApplied) {
    const LilvHost::Properties before = host.saveProperties();
    ProgramAtom good;
    good.name = "Half applied";
    struct Case {
        const char* fault;
        std::function<void(LilvHost::Properties&)> spoil;
    };
    auto program = [](std::function<void(ProgramAtom&)> flaw) {
        return [flaw](LilvHost::Properties& state) {
            ProgramAtom bad;
            flaw(bad);
            state[kState + "program5"] = bad.make();
        };
    };
    const Case cases[] = {
        {"current program not an Int",
         [](LilvHost::Properties& s) { s[kState + "currentProgram"].type = LV2_ATOM__Float; }},
        {"current program of two bytes",
         [](LilvHost::Properties& s) { s[kState + "currentProgram"].value.resize(2); }},
        {"program not an object",
         [](LilvHost::Properties& s) { s[kState + "program5"] = intProperty(1); }},
        {"object of another type", program([](ProgramAtom& a) { a.objectType = kState + "X"; })},
        {"no name", program([](ProgramAtom& a) { a.withName = false; })},
        {"name without its NUL", program([](ProgramAtom& a) { a.nameTerminated = false; })},
        {"values of Int", program([](ProgramAtom& a) { a.childType = LV2_ATOM__Int; })},
        {"no values", program([](ProgramAtom& a) { a.values.clear(); })},
        {"a value not a number", program([](ProgramAtom& a) { a.values[3] = NAN; })},
        {"object cut in its last property", program([](ProgramAtom& a) { a.cut = 12; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A good program 2 and current program 2 come before the fault: neither may land.
        LilvHost::Properties state = {{kState + "currentProgram", intProperty(2)},
                                      {kState + "program2", good.make()},
                                      {kState + "program5", good.make()}};
        c.spoil(state);
        EXPECT_NE(host.restoreProperties(state), 0);
        EXPECT_TRUE(host.saveProperties() == before);
    }
}

TEST_F(Lv2HostTest, ASessionSavedThroughLilvReopensAsSaved) {
    ProgramAtom mine;
    mine.values[kParamKeyA] = 64.0f;
    ASSERT_EQ(host.restoreProperties({{kState + "currentProgram", intProperty(3)},
                                      {kState + "program3", mine.make()}}),
              0);
    host.control("key_a_note") = 64.0f;
    host.control("left_x") = 7.0f; // "pan"
    host.run();
    const std::string session = host.saveToString();
    ASSERT_FALSE(session.empty());

    LilvHost reopened;
    ASSERT_NE(reopened.instance(), nullptr);
    LilvState* state = reopened.parse(session);
    ASSERT_NE(state, nullptr);
    reopened.restore(state);
    lilv_state_free(state);
    reopened.activate();
    EXPECT_EQ(reopened.control("key_a_note"), 64.0f);
    EXPECT_EQ(reopened.control("left_x"), 7.0f);
    EXPECT_TRUE(reopened.saveProperties() == host.saveProperties());
    EXPECT_EQ(savedProgram(reopened.saveProperties(), 3).name, "Mine");
    // The live values are the ports: the reopened instance plays what the session played.
    xtest::key(kEvdevA, true);
    EXPECT_EQ(bytesOf(runUntilEvents(reopened)), std::vector<std::string>{"90 40 7F"});
    xtest::key(kEvdevA, false);
    EXPECT_EQ(bytesOf(runUntilEvents(reopened)), std::vector<std::string>{"90 40 00"});
}

// The program selector: each of the ten programs is reachable, switching keeps what was
// changed in the program left, as a VST host's program switch does, and the state names the
// program in use.
TEST_F(Lv2HostTest, TheProgramSelectorReachesEveryProgram) {
    LilvNode* symbol = lilv_new_string(world().world, "program");
    const LilvPort* selector = lilv_plugin_get_port_by_symbol(world().plugin, symbol);
    lilv_node_free(symbol);
    ASSERT_NE(selector, nullptr);
    LilvScalePoints* points = lilv_port_get_scale_points(world().plugin, selector);
    ASSERT_NE(points, nullptr);
    std::set<float> values;
    std::set<std::string> labels;
    LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint* point = lilv_scale_points_get(points, i);
        values.insert(lilv_node_as_float(lilv_scale_point_get_value(point)));
        labels.insert(lilv_node_as_string(lilv_scale_point_get_label(point)));
    }
    lilv_scale_points_free(points);
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(labels.size(), 10u) << "each entry told apart";
    EXPECT_EQ(labels.count("3 Semitones"), 1u);

    host.control("velocity") = 100.0f; // a change to program 0
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 3C 64"});
    press(kEvdevA, false);
    host.control("program") = 2.0f; // "Semitones": A plays 65 at its own velocity
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 41 7F"});
    press(kEvdevA, false);
    LilvHost::Properties saved = host.saveProperties();
    EXPECT_EQ(savedCurrentProgram(saved), 2);
    EXPECT_EQ(static_cast<int>(savedProgram(saved, 0).values[kParamVelocity] * 127.0f), 100)
        << "program 0 keeps its change";
    host.control("program") = 0.0f;
    EXPECT_EQ(press(kEvdevA), std::vector<std::string>{"90 3C 64"});
    press(kEvdevA, false);
    for (int p = 3; p < 10; ++p) {
        host.control("program") = static_cast<float>(p);
        host.run();
        EXPECT_EQ(savedCurrentProgram(host.saveProperties()), p);
    }
}

} // namespace
