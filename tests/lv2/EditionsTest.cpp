// The editions held to the one parameter table: the VST 2.x edition as a host sees it
// through the module entry, and the LV2 bundle's TTL as lilv reads it, against
// groups/ParamTable.h and groups/KeyFunctions.h, parameter by parameter: names, labels,
// ranges, kinds, defaults and labelled values.
#include "LilvHost.h"

#include "core/FactoryPresets.h"
#include "core/ParamIndex.h"
#include "groups/KeyFunctions.h"
#include "groups/ParamTable.h"
#include "groups/QwertyGroup.h"
#include "lv2/PortTable.h"
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* kPortProps = "http://lv2plug.in/ns/ext/port-props#";

intptr_t VSTCALL hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A VST 2.x instance made through the module entry, as a host makes one.
class Vst2Instance {
public:
    Vst2Instance() : effect(zabrinMain(&hostCallback)) {
        if (effect) {
            dispatch(vst::effOpen, 0, nullptr);
        }
    }
    ~Vst2Instance() {
        if (effect) {
            dispatch(vst::effClose, 0, nullptr);
        }
    }
    Vst2Instance(const Vst2Instance&) = delete;
    Vst2Instance& operator=(const Vst2Instance&) = delete;

    std::string text(int32_t opcode, int32_t index) {
        char buffer[256] = "";
        dispatch(opcode, index, buffer);
        return buffer;
    }
    float value(int32_t index) { return effect->getParameter(effect, index); }
    void program(int32_t number) {
        effect->dispatcher(effect, vst::effSetProgram, 0, number, nullptr, 0.0f);
    }
    void set(int32_t index, float v) { effect->setParameter(effect, index, v); }

    vst::AEffect* const effect;

private:
    void dispatch(int32_t opcode, int32_t index, void* ptr) {
        effect->dispatcher(effect, opcode, index, 0, ptr, 0.0f);
    }
};

// One control port as the bundle's TTL declares it.
struct Lv2Port {
    std::string symbol;
    std::string name;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    bool toggled = false;
    bool integer = false;
    bool enumeration = false;
    bool notOnGui = false;
    bool connectionOptional = false;
    std::string unit; // units:unit's URI; empty for none or a unit described in place
    std::map<float, std::string> points;
};

Lv2Port readPort(const LilvPlugin* plugin, uint32_t index) {
    LilvWorld* w = lv2_test::world().world;
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
    Lv2Port p;
    if (!port) {
        return p;
    }
    p.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    LilvNode* name = lilv_port_get_name(plugin, port);
    p.name = name ? lilv_node_as_string(name) : "";
    lilv_node_free(name);
    LilvNode* low = nullptr;
    LilvNode* high = nullptr;
    LilvNode* def = nullptr;
    lilv_port_get_range(plugin, port, &def, &low, &high);
    p.defaultValue = def ? lilv_node_as_float(def) : -999.0f;
    p.minimum = low ? lilv_node_as_float(low) : -999.0f;
    p.maximum = high ? lilv_node_as_float(high) : -999.0f;
    lilv_node_free(def);
    lilv_node_free(low);
    lilv_node_free(high);
    const auto has = [&](const std::string& uri) {
        LilvNode* property = lilv_new_uri(w, uri.c_str());
        const bool found = lilv_port_has_property(plugin, port, property);
        lilv_node_free(property);
        return found;
    };
    p.toggled = has(std::string(kLv2) + "toggled");
    p.integer = has(std::string(kLv2) + "integer");
    p.enumeration = has(std::string(kLv2) + "enumeration");
    p.notOnGui = has(std::string(kPortProps) + "notOnGUI");
    p.connectionOptional = has(std::string(kLv2) + "connectionOptional");
    LilvNode* unitUri = lilv_new_uri(w, "http://lv2plug.in/ns/extensions/units#unit");
    if (LilvNodes* units = lilv_port_get_value(plugin, port, unitUri)) {
        const LilvNode* unit = lilv_nodes_get_first(units);
        p.unit = lilv_node_is_uri(unit) ? lilv_node_as_uri(unit) : "";
        lilv_nodes_free(units);
    }
    lilv_node_free(unitUri);
    if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, port)) {
        LILV_FOREACH(scale_points, i, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, i);
            p.points[lilv_node_as_float(lilv_scale_point_get_value(point))] =
                lilv_node_as_string(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
    }
    return p;
}

class EditionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(lv2_test::world().plugin, nullptr) << "lilv does not find the plug-in";
        ASSERT_NE(vst2.effect, nullptr);
    }
    const LilvPlugin* plugin() const { return lv2_test::world().plugin; }

    Vst2Instance vst2;
};

TEST_F(EditionsTest, BothEditionsDeclareEveryParameterOfTheTableOnce) {
    EXPECT_EQ(vst2.effect->numParams, groups::kParamCount);
    EXPECT_EQ(core::kNumParams, groups::kParamCount);
    // Port 0 is the MIDI output, then one port per parameter and the program selector.
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin()), static_cast<uint32_t>(groups::kParamCount) + 2);
}

TEST_F(EditionsTest, NamesLabelsRangesKindsAndDefaultsFollowTheTable) {
    auto presets = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    core::writeFactoryPresets(presets.get());
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        const groups::ParamInfo row = groups::paramInfo(i);
        const Lv2Port port = readPort(plugin(), lv2::paramPort(i));
        const groups::RealView view = groups::realView(row);
        SCOPED_TRACE(std::string("parameter ") + std::to_string(i) + " " + row.symbol);

        // Names: the symbol and the words hosts show, the VST 2.x name and label.
        EXPECT_EQ(port.symbol, row.symbol);
        EXPECT_EQ(port.name, row.title);
        const std::string vstName = vst2.text(vst::effGetParamName, i);
        switch (row.nameSource) {
        case groups::NameSource::kFixed:
        case groups::NameSource::kKeyLegend: // the test display's layout is the US one
            EXPECT_EQ(vstName, row.name);
            break;
        case groups::NameSource::kNoteText: {
            char text[groups::kDescriptorTextSize];
            groups::QwertyGroup::assignmentText(vst2.value(i), text);
            EXPECT_EQ(vstName, text);
            break;
        }
        }
        EXPECT_EQ(vst2.text(vst::effGetParamLabel, i), row.label);

        // Ranges and kinds: VST 2.x stores the raw value; LV2 shows the table's view of it, and
        // its bounds are what the raw bounds read as.
        EXPECT_EQ(view.rawMinimum, row.minimum);
        EXPECT_EQ(view.rawMaximum, row.maximum);
        EXPECT_EQ(port.minimum, static_cast<float>(view.minimum));
        EXPECT_EQ(port.maximum, static_cast<float>(view.maximum));
        EXPECT_EQ(port.minimum, static_cast<float>(view.fromRaw(row.minimum)));
        EXPECT_EQ(port.maximum, static_cast<float>(view.fromRaw(row.maximum)));
        EXPECT_EQ(port.toggled, row.kind == groups::ValueKind::kToggle);
        EXPECT_EQ(port.integer, view.integer && row.kind != groups::ValueKind::kToggle);
        EXPECT_EQ(port.integer, row.kind == groups::ValueKind::kInteger ||
                                    row.kind == groups::ValueKind::kMenu ||
                                    (row.reading != nullptr && row.reading->gain == nullptr))
            << "whole numbers: notes, functions, menu entries and the readings' counts, not gains";
        EXPECT_EQ(port.unit, view.unit
                                 ? std::string("http://lv2plug.in/ns/extensions/units#") + view.unit
                                 : std::string());
        EXPECT_EQ(port.enumeration, row.kind == groups::ValueKind::kMenu);
        EXPECT_EQ(port.notOnGui, row.editorOnly);
        EXPECT_EQ(port.connectionOptional, row.version > groups::kFirstVersion);

        // Defaults: a new VST 2.x instance plays program 0, and so does a new LV2 instance;
        // every value program 0 does not set is the table's.
        const float vstValue = vst2.value(i);
        EXPECT_EQ(port.defaultValue, static_cast<float>(view.fromRaw(vstValue)));
        EXPECT_EQ(vstValue, presets[0].values[i]);
        if (row.place.group != groups::GroupId::kQwerty ||
            row.kind != groups::ValueKind::kInteger) {
            EXPECT_EQ(vstValue, row.defaultValue);
        }
        EXPECT_EQ(core::ProgramSlot().values[i], groups::paramDefault(i));
        EXPECT_EQ(groups::paramDefault(i), row.defaultValue);

        // Labelled values.
        std::map<float, std::string> labels;
        for (int32_t l = 0; l < row.labelCount; ++l) {
            labels[row.labels[l].value] = row.labels[l].text;
        }
        EXPECT_EQ(port.points, labels);
    }
}

TEST_F(EditionsTest, KeyFunctionsReadTheSameInEveryEdition) {
    const int32_t qOfKeyA = core::assignmentParam(groups::kKeyA);
    const Lv2Port port = readPort(plugin(), lv2::paramPort(qOfKeyA));
    for (const groups::KeyFunction& f : groups::kKeyFunctions) {
        SCOPED_TRACE(f.label);
        // LV2 labels the code; the VST 2.x host reads the key's text as the parameter's name.
        ASSERT_EQ(port.points.count(static_cast<float>(f.code)), 1u);
        EXPECT_EQ(port.points.at(static_cast<float>(f.code)), f.label);
        vst2.set(qOfKeyA, static_cast<float>(f.code));
        EXPECT_EQ(vst2.text(vst::effGetParamName, qOfKeyA), f.keyText);
    }
    EXPECT_EQ(port.minimum, static_cast<float>(groups::kLowestAssignment));
    // The panel's assignment buttons carry the texts of the functions they give.
    for (const groups::PanelParam& row : groups::kPanelParams) {
        if (row.control == groups::kKindAssignButton) {
            const int32_t index = groups::paramIndex(groups::GroupId::kPanel,
                                                     static_cast<int>(&row - groups::kPanelParams));
            EXPECT_EQ(vst2.text(vst::effGetParamLabel, index),
                      groups::keyFunction(row.code)->keyText);
        }
    }
}

// Every value a person can type into a port of a whole number gives the raw value that the
// engine reads as exactly that number, wherever in a step the host's figure falls; a gain
// is never shortened; and a raw value that already reads as the port's value is kept, so
// that the programs' and the VST 2.x edition's raw values pass through the ports untouched.
TEST_F(EditionsTest, TypedValuesGiveRawValuesThatReadAsThemAndRawValuesSurvive) {
    auto presets = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    core::writeFactoryPresets(presets.get());
    const std::vector<lv2::ControlPort> ports = lv2::controlPorts();
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        const groups::RealView& view = ports[i].view;
        SCOPED_TRACE(ports[i].symbol);
        if (view.integer && view.kind != groups::ValueKind::kToggle) {
            for (auto v = static_cast<int64_t>(view.minimum);
                 v <= static_cast<int64_t>(view.maximum); ++v) {
                const auto whole = static_cast<double>(v);
                const float raw = view.toRaw(whole);
                ASSERT_GE(raw, view.rawMinimum);
                ASSERT_LE(raw, view.rawMaximum);
                ASSERT_EQ(view.fromRaw(raw), whole) << v;
                if (view.reading) {
                    ASSERT_EQ(groups::shownValue(*view.reading, raw), v) << "what the engine plays";
                }
                ASSERT_EQ(view.toRaw(whole + 0.4), raw) << v;
                ASSERT_EQ(view.toRaw(whole - 0.4), raw) << v;
            }
        } else if (view.reading && view.reading->gain) {
            for (double g = view.minimum; g <= view.maximum; g += 7.25) {
                const float raw = view.toRaw(g);
                ASSERT_GE(view.fromRaw(raw), g);
                ASSERT_LT(view.fromRaw(raw), g + 1e-3);
                if (raw > view.rawMinimum) {
                    ASSERT_LT(view.fromRaw(std::nextafter(raw, 0.0f)), g)
                        << "the first to reach it";
                }
            }
        }
        // Out of range, and no number at all.
        EXPECT_EQ(view.toRaw(view.maximum + 1000.0), view.rawMaximum);
        EXPECT_EQ(view.toRaw(view.minimum - 1000.0), view.rawMinimum);
        EXPECT_EQ(view.toRaw(NAN), view.toRaw(view.minimum));
        for (int32_t p = 0; p < core::kNumPrograms; ++p) {
            const float raw = presets[p].values[i];
            ASSERT_EQ(lv2::toRaw(ports[i], lv2::toPort(ports[i], raw), raw), raw) << p;
        }
    }
    // The figures people type, as the engine reads them.
    const auto port = [&](const char* symbol) -> const lv2::ControlPort& {
        for (const lv2::ControlPort& p : ports) {
            if (p.symbol == symbol) {
                return p;
            }
        }
        throw std::runtime_error(symbol);
    };
    EXPECT_EQ(groups::shownValue(groups::kTransposeReading, port("transpose").view.toRaw(12.0)),
              12);
    EXPECT_EQ(groups::shownValue(groups::kTransposeReading, port("transpose").view.toRaw(-7.0)),
              -7);
    EXPECT_EQ(groups::shownValue(groups::kVelocityReading, port("velocity").view.toRaw(64.0)), 64);
    EXPECT_EQ(groups::shownValue(groups::kUserCcReading, port("user_cc").view.toRaw(74.0)), 74);
    EXPECT_EQ(port("velocity").view.toRaw(127.0), 1.0f);
    EXPECT_EQ(port("transpose").view.toRaw(0.0), 0.5f);
    const lv2::ControlPort& on = port("keyboard_on");
    EXPECT_EQ(on.view.toRaw(0.0), 0.0f);
    EXPECT_EQ(on.view.toRaw(0.5), 1.0f) << "LV2: any value above zero is on";
    EXPECT_EQ(on.view.fromRaw(0.5f), 0.0) << "the engine truncates a raw 0.5 to off";
}

// The MIDI channel came after the first version: its port is the first one a host that
// saved a session with the first version does not connect.
TEST_F(EditionsTest, TheMidiChannelIsAnOptionalWholeNumberFrom1To16) {
    const Lv2Port port = readPort(plugin(), lv2::paramPort(core::kParamMidiChannel));
    EXPECT_EQ(core::kParamMidiChannel, 276) << "after the first version's 276 parameters";
    EXPECT_EQ(port.symbol, "midi_channel");
    EXPECT_EQ(port.name, "MIDI channel");
    EXPECT_TRUE(port.integer);
    EXPECT_EQ(port.minimum, 1.0f);
    EXPECT_EQ(port.maximum, 16.0f);
    EXPECT_EQ(port.defaultValue, 1.0f);
    EXPECT_TRUE(port.connectionOptional);
    EXPECT_FALSE(readPort(plugin(), lv2::paramPort(core::kParamMidiChannel - 1)).connectionOptional);
    EXPECT_EQ(vst2.text(vst::effGetParamName, core::kParamMidiChannel), "channel");
    EXPECT_EQ(vst2.value(core::kParamMidiChannel), 1.0f);
}

#ifdef ZABRIN_APPENDED_TEST_PARAM
// The test build appends one parameter of a later version to the table and changes nothing
// else: every edition takes it where the first version's parameters end.
TEST_F(EditionsTest, AnAppendedParameterReachesEveryEdition) {
    const int32_t index = groups::kParamCount - 1;
    ASSERT_EQ(index, 277) << "appended after the 277 parameters of version 2";

    // VST 2.x: declared, named, and held by each program with the table's default.
    EXPECT_EQ(vst2.effect->numParams, 278);
    EXPECT_EQ(vst2.text(vst::effGetParamName, index), "test");
    EXPECT_EQ(vst2.value(index), 1.0f);
    vst2.set(index, 0.0f);
    vst2.program(1);
    EXPECT_EQ(vst2.value(index), 1.0f);
    vst2.program(0);
    EXPECT_EQ(vst2.value(index), 0.0f);

    // LV2: the next port, optional to connect, with its labels and default; the minor
    // version raised; every port before it where the released symbols pin it.
    const Lv2Port port = readPort(plugin(), lv2::paramPort(index));
    EXPECT_EQ(port.symbol, "appended_test");
    EXPECT_TRUE(port.connectionOptional);
    EXPECT_TRUE(port.enumeration);
    EXPECT_EQ(port.defaultValue, 1.0f);
    EXPECT_EQ(port.points, (std::map<float, std::string>{{0.0f, "first"}, {1.0f, "second"}}));
    LilvWorld* w = lv2_test::world().world;
    LilvNode* minorVersion = lilv_new_uri(w, (std::string(kLv2) + "minorVersion").c_str());
    LilvNode* minor = lilv_world_get(w, lilv_plugin_get_uri(plugin()), minorVersion, nullptr);
    ASSERT_NE(minor, nullptr);
    EXPECT_EQ(lilv_node_as_int(minor), 6)
        << "the next even minor version after the MIDI channel's 4";
    lilv_node_free(minor);
    lilv_node_free(minorVersion);
    std::ifstream released(ZABRIN_PORT_SYMBOLS);
    uint32_t portIndex = 0;
    for (std::string line; std::getline(released, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const LilvPort* p = lilv_plugin_get_port_by_index(plugin(), portIndex);
        ASSERT_NE(p, nullptr) << line;
        EXPECT_EQ(lilv_node_as_string(lilv_port_get_symbol(plugin(), p)), line);
        ++portIndex;
    }
    EXPECT_EQ(portIndex, lv2::paramPort(index)) << "the released ports, then the new";
}
#endif

} // namespace
