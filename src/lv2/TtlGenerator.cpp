// Writes the LV2 bundle's description at build time, from the same parameter table, menus
// and factory programs as the VST editions, so that the editions never drift apart:
// manifest.ttl (the plug-in, its editor and its presets), zabrin.ttl (the plug-in, its MIDI
// output and one control port per parameter, and its editor's features) and
// presets.ttl (the three factory programs as presets).
//
// Usage: zabrin-lv2-ttl BUNDLE_DIR BINARY_FILE_NAME
#include "core/FactoryPresets.h"
#include "groups/ParamTable.h"
#include "lv2/PortTable.h"
#include "lv2/Uris.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* kPrefixes = R"(@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .
@prefix doap:  <http://usefulinc.com/ns/doap#> .
@prefix foaf:  <http://xmlns.com/foaf/0.1/> .
@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .
@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .
@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .
@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .
@prefix units: <http://lv2plug.in/ns/extensions/units#> .
@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .

)";

constexpr const char* kProjectUri = "urn:zabrin:project";

// The factory programs' preset URIs, by program.
constexpr const char* kPresetNames[] = {"single-manual", "double-manual", "semitones"};
constexpr int kFactoryPrograms = 3;

// LV2's rule for a plug-in that grows: the ports of a newer version are
// lv2:connectionOptional (a host that saved a session with the older version connects none
// of them) and its lv2:minorVersion is higher. LV2 marks a minor version of 0, or any odd
// minor or micro version, as a development version that hosts hide by default, so every
// release has an even minor version of at least 2: the first release is 2, and each plug-in
// version after it that adds ports takes the next even number, 2 x the plug-in version
// (groups::kPluginVersion, which `kMinorVersionCovers` follows). A port is
// lv2:connectionOptional exactly when its version is newer than groups::kFirstVersion, the
// first release's. Whoever appends a parameter of a newer version (groups/ParamTable.h)
// raises kPluginVersion and both constants here; the build stops until they agree, and the
// generator refuses to write a bundle that has a port newer than the minor version covers.
#ifndef ZABRIN_APPENDED_TEST_PARAM
constexpr int kMinorVersion = 4; // the MIDI channel's port
constexpr int32_t kMinorVersionCovers = groups::kChannelVersion;
#else
constexpr int kMinorVersion = 6; // the test build's appended parameter is of version 3
constexpr int32_t kMinorVersionCovers = 3;
#endif
static_assert(kMinorVersion == 2 * kMinorVersionCovers,
              "a release's minor version is even and at least 2: twice the plug-in version");
static_assert(kMinorVersionCovers == groups::kPluginVersion,
              "a plug-in version that grows raises lv2:minorVersion with it");

// A Turtle decimal: always with a point, so that readers take it as a number, not a name.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    std::string s(text);
    if (s.find_first_of(".e") == std::string::npos) {
        s += ".0";
    }
    return s;
}

// A port's value as Turtle: an integer literal for whole-number ports (lv2:integer,
// enumerations and toggles, which hold 0 for false and 1 for true), a decimal otherwise.
// Toggles' defaults are not written `false` and `true`: lilv (0.24) reads a boolean
// literal as no number at all, and its hosts would take NaN for the default.
std::string portNumber(const lv2::ControlPort& port, float value) {
    if (port.kind == lv2::PortKind::kFloat) {
        return number(value);
    }
    return std::to_string(static_cast<long long>(std::lround(value)));
}
// A Turtle string literal.
std::string quoted(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            s += '\\';
        }
        s += c;
    }
    return s + "\"";
}

std::string presetUri(int program) {
    return std::string("<") + lv2::kPresetUriPrefix + kPresetNames[program] + ">";
}

std::string manifest(const std::string& binary, const core::ProgramSlot* programs) {
    std::ostringstream out;
    out << kPrefixes;
    out << "<" << lv2::kPluginUri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <zabrin.ttl> .\n"
        << "\n"
        << "<" << lv2::kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <zabrin.ttl> .\n";
    for (int p = 0; p < kFactoryPrograms; ++p) {
        out << "\n"
            << presetUri(p) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << lv2::kPluginUri << "> ;\n"
            << "    rdfs:label " << quoted(programs[p].name) << " ;\n"
            << "    rdfs:seeAlso <presets.ttl> .\n";
    }
    return out.str();
}

void writeControlPort(std::ostream& out, const lv2::ControlPort& port, uint32_t index) {
    out << "    [\n"
        << "        a lv2:InputPort, lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
        << "        lv2:name " << quoted(port.name) << " ;\n"
        << "        lv2:default " << portNumber(port, port.defaultValue) << " ;\n"
        << "        lv2:minimum " << portNumber(port, port.minimum) << " ;\n"
        << "        lv2:maximum " << portNumber(port, port.maximum) << " ;\n";
    if (port.view.unit) {
        out << "        units:unit units:" << port.view.unit << " ;\n";
    } else if (port.view.reading && port.view.reading->gain) {
        const groups::Gain& gain = *port.view.reading->gain;
        out << "        units:unit [\n"
            << "            a units:Unit ;\n"
            << "            rdfs:label " << quoted(gain.unitLabel) << " ;\n"
            << "            units:symbol " << quoted(gain.unitSymbol) << " ;\n"
            << "            units:render " << quoted(std::string("%.0f ") + gain.unitSymbol)
            << "\n        ] ;\n";
    }
    std::string properties;
    auto add = [&properties](const char* property) {
        properties += properties.empty() ? property : std::string(", ") + property;
    };
    switch (port.kind) {
    case lv2::PortKind::kFloat:
        break;
    case lv2::PortKind::kToggle:
        add("lv2:toggled");
        break;
    case lv2::PortKind::kInteger:
        add("lv2:integer");
        break;
    case lv2::PortKind::kMenu:
        add("lv2:integer");
        add("lv2:enumeration");
        break;
    }
    if (port.editorOnly) {
        add("pprop:notOnGUI");
        add("pprop:notAutomatic");
    }
    if (port.version > groups::kFirstVersion) {
        add("lv2:connectionOptional");
    }
    if (!properties.empty()) {
        out << "        lv2:portProperty " << properties << " ;\n";
    }
    for (size_t i = 0; i < port.points.size(); ++i) {
        out << (i == 0 ? "        lv2:scalePoint " : ",\n                       ")
            << "[ rdfs:label " << quoted(port.points[i].label) << " ; rdf:value "
            << portNumber(port, port.points[i].value) << " ]";
    }
    if (!port.points.empty()) {
        out << " ;\n";
    }
    out << "    ]";
}

// The control ports in port order: the parameters, with the program selector where it
// stands among them (lv2::paramPort).
std::vector<std::pair<uint32_t, const lv2::ControlPort*>>
inPortOrder(const std::vector<lv2::ControlPort>& ports, const lv2::ControlPort& program) {
    std::vector<std::pair<uint32_t, const lv2::ControlPort*>> order;
    for (size_t i = 0; i < ports.size(); ++i) {
        const uint32_t index = lv2::paramPort(static_cast<int32_t>(i));
        if (index > lv2::kProgramPort && order.size() == i) {
            order.emplace_back(lv2::kProgramPort, &program);
        }
        order.emplace_back(index, &ports[i]);
    }
    if (order.size() == ports.size()) {
        order.emplace_back(lv2::kProgramPort, &program);
    }
    return order;
}

std::string plugin(const std::vector<lv2::ControlPort>& ports, const lv2::ControlPort& program) {
    std::ostringstream out;
    out << kPrefixes << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n";
    out << "<" << lv2::kPluginUri << ">\n"
        << "    a lv2:Plugin, lv2:MIDIPlugin, doap:Project ;\n"
        << "    doap:name \"Zabrin\" ;\n"
        << "    doap:shortdesc \"The computer keyboard and mouse as a MIDI controller\" ;\n"
        << "    doap:license <http://opensource.org/licenses/MIT> ;\n"
        << "    doap:maintainer [ foaf:name \"Ovindu\" ] ;\n"
        << "    lv2:project <" << kProjectUri << "> ;\n"
        << "    lv2:minorVersion " << kMinorVersion << " ;\n"
        << "    lv2:microVersion 0 ;\n"
        << "    rdfs:comment \"Turns the computer keyboard and mouse into a MIDI controller: 62 "
           "computer keys play notes or work the sustain pedal and octave shifts, and the "
           "mouse's travel while a button is held sends pitch bend, controllers or velocity. "
           "The keys are read whichever window has the focus.\" ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, lv2:isLive ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui <" << lv2::kUiUri << "> ;\n"
        << "    lv2:port\n"
        << "    [\n"
        << "        a lv2:OutputPort, atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports midi:MidiEvent ;\n"
        << "        lv2:index " << lv2::kMidiOutPort << " ;\n"
        << "        lv2:symbol \"midi_out\" ;\n"
        << "        lv2:name \"MIDI out\" ;\n"
        << "    ]";
    for (const auto& [index, port] : inPortOrder(ports, program)) {
        out << ",\n";
        writeControlPort(out, *port, index);
    }
    out << " .\n";
    // The project the plug-in belongs to, as hosts group plug-ins by it.
    out << "\n<" << kProjectUri << ">\n"
        << "    a doap:Project ;\n"
        << "    doap:name \"Zabrin\" ;\n"
        << "    doap:license <http://opensource.org/licenses/MIT> ;\n"
        << "    doap:maintainer [ foaf:name \"Ovindu\" ] .\n";
    // The editor: a fixed 554 x 250 child of the host's window; with instance-access it is
    // the instance's own editor, without it one of its own that shows and sets the ports.
    // With ui:touch it tells the host when the user takes hold of a control and lets go.
    // ui:idleInterface is required: the host's idle is the one call on its UI thread from
    // which the user's changes can be written to its ports (write_function belongs to that
    // thread), so a host without it would load an editor whose changes it never hears.
    out << "\n<" << lv2::kUiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:parent, ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:resize, ui:noUserResize, ui:touch,\n"
        << "        <http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:extensionData ui:idleInterface .\n";
    return out.str();
}

// Each factory program as a preset of every port's value, so that applying one selects its
// program and sets the whole of it, as a VST host's program switch does. The values are
// decimals whatever the port: hosts hand a preset's values to ports as floats, and some take
// no other type.
std::string presets(const std::vector<lv2::ControlPort>& ports, const lv2::ControlPort& program,
                    const core::ProgramSlot* programs) {
    std::ostringstream out;
    out << kPrefixes;
    for (int p = 0; p < kFactoryPrograms; ++p) {
        out << presetUri(p) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << lv2::kPluginUri << "> ;\n"
            << "    rdfs:label " << quoted(programs[p].name) << " ;\n"
            << "    lv2:port [\n"
            << "        lv2:symbol " << quoted(program.symbol) << " ;\n"
            << "        pset:value " << number(static_cast<float>(p)) << "\n    ]";
        for (size_t i = 0; i < ports.size(); ++i) {
            const lv2::ControlPort& port = ports[i];
            out << ", [\n"
                << "        lv2:symbol " << quoted(port.symbol) << " ;\n"
                << "        pset:value "
                << number(lv2::toPort(port, lv2::clampRaw(port, programs[p].values[i])))
                << "\n    ]";
        }
        out << " .\n\n";
    }
    return out.str();
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::cerr << "zabrin-lv2-ttl: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zabrin-lv2-ttl BUNDLE_DIR BINARY_FILE_NAME\n";
        return 2;
    }
    const std::string dir = argv[1];
    try {
        const std::vector<lv2::ControlPort> ports = lv2::controlPorts();
        const lv2::ControlPort program = lv2::programPort();
        for (const lv2::ControlPort& port : ports) {
            if (port.version > kMinorVersionCovers) {
                std::cerr << "zabrin-lv2-ttl: port " << port.symbol << " is of version "
                          << port.version << ": raise lv2:minorVersion\n";
                return 1;
            }
        }
        auto programs = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
        core::writeFactoryPresets(programs.get());
        const bool ok = write(dir + "/manifest.ttl", manifest(argv[2], programs.get())) &&
                        write(dir + "/zabrin.ttl", plugin(ports, program)) &&
                        write(dir + "/presets.ttl", presets(ports, program, programs.get()));
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "zabrin-lv2-ttl: " << e.what() << "\n";
        return 1;
    }
}
