// The LV2 edition's names as hosts store them: the plug-in's URI, its presets' URIs, the
// keys of its saved state, and the port layout. Hosts keep these in sessions and presets, so
// none of them ever changes once released: ports are only ever appended (a new parameter
// gets the next port index after the last), and a new state key is a new name.
//
// Threads: constants only.
#pragma once

#include <cstdint>

namespace lv2 {

constexpr const char* kPluginUri = "urn:zabrin:plugin";
constexpr const char* kUiUri = "urn:zabrin:ui";
constexpr const char* kPresetUriPrefix = "urn:zabrin:preset:";

// The saved state: the current program's number and each program's name and stored values.
// `kStateProgram` + n (0-9) holds program n as an object of type `kStateProgramType`.
constexpr const char* kStateCurrentProgram = "urn:zabrin:state#currentProgram";
constexpr const char* kStateProgram = "urn:zabrin:state#program";
constexpr const char* kStateProgramType = "urn:zabrin:state#Program";
constexpr const char* kStateProgramName = "urn:zabrin:state#programName";
constexpr const char* kStateProgramValues = "urn:zabrin:state#programValues";

// Port 0 carries the MIDI out; the first version's parameters are the control input ports
// from 1 on, the program selector follows them, and later parameters follow it
// (lv2::paramPort, lv2::kProgramPort in lv2/PortTable.h).
constexpr uint32_t kMidiOutPort = 0;
constexpr uint32_t kFirstControlPort = 1;

} // namespace lv2
