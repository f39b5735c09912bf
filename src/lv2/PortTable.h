// The LV2 control ports, read from the parameter table (groups/ParamTable.h) that the VST
// editions answer from: one per parameter, and the program selector. Each port's symbol
// (stable, derived from the item's place, never its index), its name (never empty), its
// range, default (program 0 of a new instance) and kind in the value a person reads
// (`groups::RealView`: velocity 0-127, transpose in semitones, the mouse sensitivity as a
// gain, key notes as MIDI notes), its unit, the version that first had it and, for menus,
// key assignments and the program, its labelled values. The TTL generator writes the bundle
// from it; the plug-in converts between its ports' values and the raw values that the
// programs and the VST 2.x edition store with it.
//
// Threads: `controlPorts` and `programPort` build new tables (any thread but the audio
// thread: they allocate); the conversions allocate nothing and run on any thread.
#pragma once

#include "groups/ParamTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lv2 {

enum class PortKind {
    kFloat,   // a real number
    kToggle,  // 0 or 1
    kInteger, // whole numbers, some of them labelled (a key's note or function)
    kMenu,    // an enumeration: only its labelled values
};

struct ScalePoint {
    float value;
    std::string label;
};

struct ControlPort {
    std::string symbol;
    std::string name;
    PortKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    // An item that only mirrors the editor (a piano key, a key's button, a value display):
    // the host shows and automates it no more than the VST host's bare parameter.
    bool editorOnly;
    int32_t version; // the plug-in version that first had the port
    std::vector<ScalePoint> points;
    groups::RealView view; // the port's value against the raw value the programs store
};

// One control port per parameter, by parameter index.
std::vector<ControlPort> controlPorts();

// The program selector: an automatable enumeration of the programs, labelled with their
// names as the factory writes them.
ControlPort programPort();

// The port of parameter `index`: the first version's parameters from port 1 on, then the
// program selector, then the parameters appended since, in their order.
// The first version's parameters are the blocks of the piano, the panel's first items and the
// computer keyboard; every block after them was appended later.
constexpr int32_t kFirstVersionParams = groups::blockStart(3);
static_assert(kFirstVersionParams == 276, "released port indices never move");
constexpr uint32_t paramPort(int32_t index) {
    return 1u + static_cast<uint32_t>(index) + (index >= kFirstVersionParams ? 1u : 0u);
}
constexpr uint32_t kProgramPort = 1u + kFirstVersionParams;
// The parameter of `port`; -1 for the MIDI output, the program selector or a port beyond
// the last parameter's.
int32_t portParam(uint32_t port);

// `value` brought into the port's range; whole numbers for integer and menu ports.
float clampToPort(const ControlPort& port, float value);
// A raw value brought into the raw range the programs store.
float clampRaw(const ControlPort& port, float raw);
// The port's value for raw value `raw`, and the raw value for port value `value` (NaN: none
// to apply, `current` kept). A raw value that already reads as `value` is kept as it is, so
// that the editor's finer positions and the VST 2.x edition's values survive a round trip
// through the port.
float toPort(const ControlPort& port, float raw);
float toRaw(const ControlPort& port, float value, float current);

} // namespace lv2
