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
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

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
    // Port 0 is the MIDI output; parameter i is port 1 + i.
    EXPECT_EQ(lilv_plugin_get_num_ports(plugin()), static_cast<uint32_t>(groups::kParamCount) + 1);
}

TEST_F(EditionsTest, NamesLabelsRangesKindsAndDefaultsFollowTheTable) {
    auto presets = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    core::writeFactoryPresets(presets.get());
    for (int32_t i = 0; i < groups::kParamCount; ++i) {
        const groups::ParamInfo row = groups::paramInfo(i);
        const Lv2Port port = readPort(plugin(), static_cast<uint32_t>(i) + 1);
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

        // Ranges and kinds: the raw value both editions store.
        EXPECT_EQ(port.minimum, row.minimum);
        EXPECT_EQ(port.maximum, row.maximum);
        EXPECT_EQ(port.toggled, row.kind == groups::ValueKind::kToggle);
        EXPECT_EQ(port.integer,
                  row.kind == groups::ValueKind::kInteger || row.kind == groups::ValueKind::kMenu);
        EXPECT_EQ(port.enumeration, row.kind == groups::ValueKind::kMenu);
        EXPECT_EQ(port.notOnGui, row.editorOnly);
        EXPECT_EQ(port.connectionOptional, row.version > groups::kFirstVersion);

        // Defaults: a new VST 2.x instance plays program 0, and so does a new LV2 instance;
        // every value program 0 does not set is the table's.
        const float vstValue = vst2.value(i);
        EXPECT_EQ(port.defaultValue, vstValue);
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
    const Lv2Port port = readPort(plugin(), static_cast<uint32_t>(qOfKeyA) + 1);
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

// The MIDI channel came after the first version: its port is the first one a host that
// saved a session with the first version does not connect.
TEST_F(EditionsTest, TheMidiChannelIsAnOptionalWholeNumberFrom1To16) {
    const Lv2Port port = readPort(plugin(), static_cast<uint32_t>(core::kParamMidiChannel) + 1);
    EXPECT_EQ(core::kParamMidiChannel, 276) << "after the first version's 276 parameters";
    EXPECT_EQ(port.symbol, "midi_channel");
    EXPECT_EQ(port.name, "MIDI channel");
    EXPECT_TRUE(port.integer);
    EXPECT_EQ(port.minimum, 1.0f);
    EXPECT_EQ(port.maximum, 16.0f);
    EXPECT_EQ(port.defaultValue, 1.0f);
    EXPECT_TRUE(port.connectionOptional);
    EXPECT_FALSE(
        readPort(plugin(), static_cast<uint32_t>(core::kParamMidiChannel)).connectionOptional);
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
    const Lv2Port port = readPort(plugin(), static_cast<uint32_t>(index) + 1);
    EXPECT_EQ(port.symbol, "appended_test");
    EXPECT_TRUE(port.connectionOptional);
    EXPECT_TRUE(port.enumeration);
    EXPECT_EQ(port.defaultValue, 1.0f);
    EXPECT_EQ(port.points, (std::map<float, std::string>{{0.0f, "first"}, {1.0f, "second"}}));
    LilvWorld* w = lv2_test::world().world;
    LilvNode* minorVersion = lilv_new_uri(w, (std::string(kLv2) + "minorVersion").c_str());
    LilvNode* minor = lilv_world_get(w, lilv_plugin_get_uri(plugin()), minorVersion, nullptr);
    ASSERT_NE(minor, nullptr);
    EXPECT_EQ(lilv_node_as_int(minor), 4);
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
    EXPECT_EQ(portIndex, static_cast<uint32_t>(index) + 1) << "the released ports, then the new";
}
#endif

} // namespace
