// The LV2 control ports, one per parameter in the parameters' order, read from the parameter
// table (groups/ParamTable.h) that the VST editions answer from: each port's symbol (stable,
// derived from the item's place, never its index), its name (never empty), its range,
// default (program 0 of a new instance), kind, the version that first had it and, for menus
// and key assignments, its labelled values. The TTL generator writes the bundle from it; the
// plug-in clamps restored values to its ranges.
//
// Threads: builds new tables; call it on any thread but the audio thread (it allocates).
#pragma once

#include <string>
#include <vector>

namespace lv2 {

enum class PortKind {
    kFloat,   // a knob's 0-1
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
};

// One control port per parameter, by parameter index.
std::vector<ControlPort> controlPorts();

// `value` brought into the port's range; whole numbers for integer and menu ports.
float clampToPort(const ControlPort& port, float value);

} // namespace lv2
