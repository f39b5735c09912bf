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
@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .

)";

// The factory programs' preset URIs, by program.
constexpr const char* kPresetNames[] = {"single-manual", "double-manual", "semitones"};
constexpr int kFactoryPrograms = 3;

// LV2's rule for a plug-in that grows: the ports of a newer version are
// lv2:connectionOptional (a host that saved a session with the older version connects none
// of them) and its lv2:minorVersion is higher. `kMinorVersion` is that of the ports up to
// plug-in version `kMinorVersionCovers`: whoever appends a parameter of a newer version
// (groups/ParamTable.h) raises both, the minor version to the next even number (odd ones
// mark development versions), and the generator refuses to write a bundle that has a port
// newer than the minor version covers.
#ifndef ZABRIN_APPENDED_TEST_PARAM
constexpr int kMinorVersion = 2; // the MIDI channel's port
constexpr int32_t kMinorVersionCovers = groups::kChannelVersion;
#else
constexpr int kMinorVersion = 4; // the test build's appended parameter is of version 3
constexpr int32_t kMinorVersionCovers = 3;
#endif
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
        << "        lv2:default " << number(port.defaultValue) << " ;\n"
        << "        lv2:minimum " << number(port.minimum) << " ;\n"
        << "        lv2:maximum " << number(port.maximum) << " ;\n";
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
            << number(port.points[i].value) << " ]";
    }
    if (!port.points.empty()) {
        out << " ;\n";
    }
    out << "    ]";
}

std::string plugin(const std::vector<lv2::ControlPort>& ports) {
    std::ostringstream out;
    out << kPrefixes << "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n\n";
    out << "<" << lv2::kPluginUri << ">\n"
        << "    a lv2:Plugin, lv2:MIDIPlugin, doap:Project ;\n"
        << "    doap:name \"Zabrin\" ;\n"
        << "    doap:license <http://opensource.org/licenses/MIT> ;\n"
        << "    doap:maintainer [ foaf:name \"Ovindu\" ] ;\n"
        << "    lv2:minorVersion " << kMinorVersion << " ;\n"
        << "    lv2:microVersion 0 ;\n"
        << "    rdfs:comment \"Turns the computer keyboard and mouse into a MIDI controller: 62 "
           "computer keys play notes or work the sustain pedal and octave shifts, and the "
           "mouse's travel while a button is held sends pitch bend, controllers or velocity. "
           "The keys are read whichever window has the focus.\" ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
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
    for (size_t i = 0; i < ports.size(); ++i) {
        out << ",\n";
        writeControlPort(out, ports[i], lv2::kFirstControlPort + static_cast<uint32_t>(i));
    }
    out << " .\n";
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

// Each factory program as a preset of every port's value, so that applying one sets the
// whole of its program, as a VST host's program switch does.
std::string presets(const std::vector<lv2::ControlPort>& ports, const core::ProgramSlot* programs) {
    std::ostringstream out;
    out << kPrefixes;
    for (int p = 0; p < kFactoryPrograms; ++p) {
        out << presetUri(p) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << lv2::kPluginUri << "> ;\n"
            << "    rdfs:label " << quoted(programs[p].name) << " ;\n"
            << "    lv2:port";
        for (size_t i = 0; i < ports.size(); ++i) {
            out << (i == 0 ? " [\n" : ", [\n") << "        lv2:symbol " << quoted(ports[i].symbol)
                << " ;\n"
                << "        pset:value "
                << number(lv2::clampToPort(ports[i], programs[p].values[i])) << "\n    ]";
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
                        write(dir + "/zabrin.ttl", plugin(ports)) &&
                        write(dir + "/presets.ttl", presets(ports, programs.get()));
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "zabrin-lv2-ttl: " << e.what() << "\n";
        return 1;
    }
}
