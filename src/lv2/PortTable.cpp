/*
 * Builds the LV2 control port table from the parameter table and converts between port values and
 * the raw values that programs store. `controlPorts` takes each parameter's range and kind from
 * its `RealView`, adds its labels as scale points and sets its default from program 0 of the
 * factory presets. `programPort` builds the selector from the same presets. The conversions keep a
 * raw value when it already reads as the requested port value, so round trips do not drift.
 */
#include "lv2/PortTable.h"

#include "core/FactoryPresets.h"
#include "core/ParamIndex.h"

#include <cmath>
#include <memory>
#include <utility>

namespace lv2 {

namespace {

// Toggles and menus keep their kind. Integer and fraction views become integer or float ports,
// depending on the view's `integer` flag.
PortKind portKind(const groups::RealView& view) {
    switch (view.kind) {
    case groups::ValueKind::kToggle:
        return PortKind::kToggle;
    case groups::ValueKind::kMenu:
        return PortKind::kMenu;
    case groups::ValueKind::kInteger:
    case groups::ValueKind::kFraction:
        break;
    }
    return view.integer ? PortKind::kInteger : PortKind::kFloat;
}

} // namespace

std::vector<ControlPort> controlPorts() {
    // Program 0 as a new instance loads it.
    auto programs = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    core::writeFactoryPresets(programs.get());

    std::vector<ControlPort> ports;
    ports.reserve(core::kNumParams);
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        const groups::ParamInfo p = groups::paramInfo(i);
        const groups::RealView view = groups::realView(p);
        // The default stays 0 until the port exists, because `toPort` needs the finished port's
        // view.
        ControlPort port{p.symbol,
                         p.title,
                         portKind(view),
                         static_cast<float>(view.minimum),
                         static_cast<float>(view.maximum),
                         0.0f,
                         p.editorOnly,
                         p.version,
                         {},
                         view};
        for (int32_t l = 0; l < p.labelCount; ++l) {
            port.points.push_back({p.labels[l].value, p.labels[l].text});
        }
        port.defaultValue = toPort(port, programs[0].values[i]);
        ports.push_back(std::move(port));
    }
    return ports;
}

ControlPort programPort() {
    auto programs = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    core::writeFactoryPresets(programs.get());
    const float last = static_cast<float>(core::kNumPrograms - 1);
    groups::RealView view{nullptr, groups::ValueKind::kMenu, 0.0f, last, 0.0, last, true, nullptr};
    ControlPort port{"program", "Program", PortKind::kMenu,       0.0f, last,
                     0.0f,      false,     groups::kFirstVersion, {},   view};
    for (int32_t p = 0; p < core::kNumPrograms; ++p) {
        // Numbered as hosts number programs, so that the entries differ where names repeat.
        port.points.push_back(
            {static_cast<float>(p), std::to_string(p + 1) + " " + std::string(programs[p].name)});
    }
    return port;
}

int32_t portParam(uint32_t port) {
    if (port == 0 || port == kProgramPort) {
        return -1;
    }
    // Ports below the selector are shifted by one, since port 0 is the MIDI output; ports above it
    // are shifted by two. With the selector at 277, port 276 is parameter 275 and port 278 is
    // parameter 276.
    const int64_t index = static_cast<int64_t>(port) - (port > kProgramPort ? 2 : 1);
    // A port past the last parameter maps to -1.
    return index < core::kNumParams ? static_cast<int32_t>(index) : -1;
}

float clampToPort(const ControlPort& port, float value) {
    if (std::isnan(value)) {
        return port.defaultValue;
    }
    if (port.kind == PortKind::kToggle) {
        return value > 0.0f ? port.maximum : port.minimum; // LV2: any value above zero is on
    }
    if (port.kind != PortKind::kFloat) {
        value = std::round(value);
    }
    return std::fmin(std::fmax(value, port.minimum), port.maximum);
}

float clampRaw(const ControlPort& port, float raw) {
    if (std::isnan(raw)) {
        // A NaN raw value falls back to the port's default, converted back to raw.
        return port.view.toRaw(port.defaultValue);
    }
    return std::fmin(std::fmax(raw, port.view.rawMinimum), port.view.rawMaximum);
}

float toPort(const ControlPort& port, float raw) {
    return static_cast<float>(port.view.fromRaw(raw));
}

float toRaw(const ControlPort& port, float value, float current) {
    if (std::isnan(value)) {
        return current;
    }
    // If the current raw value already reads as the clamped target, it is kept, so finer raw
    // positions are not rounded away.
    if (!std::isnan(current) && toPort(port, current) == clampToPort(port, value)) {
        return current;
    }
    return port.view.toRaw(value);
}

} // namespace lv2
