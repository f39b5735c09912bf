#include "lv2/PortTable.h"

#include "core/FactoryPresets.h"
#include "core/ParamIndex.h"
#include "groups/ParamTable.h"

#include <cmath>
#include <memory>
#include <utility>

namespace lv2 {

namespace {

PortKind portKind(groups::ValueKind kind) {
    switch (kind) {
    case groups::ValueKind::kToggle:
        return PortKind::kToggle;
    case groups::ValueKind::kInteger:
        return PortKind::kInteger;
    case groups::ValueKind::kMenu:
        return PortKind::kMenu;
    case groups::ValueKind::kFraction:
        break;
    }
    return PortKind::kFloat;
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
        ControlPort port{p.symbol, p.title,      portKind(p.kind), p.minimum, p.maximum,
                         0.0f,     p.editorOnly, p.version,        {}};
        for (int32_t l = 0; l < p.labelCount; ++l) {
            port.points.push_back({p.labels[l].value, p.labels[l].text});
        }
        port.defaultValue = clampToPort(port, programs[0].values[i]);
        ports.push_back(std::move(port));
    }
    return ports;
}

float clampToPort(const ControlPort& port, float value) {
    if (std::isnan(value)) {
        return port.defaultValue;
    }
    return std::fmin(std::fmax(value, port.minimum), port.maximum);
}

} // namespace lv2
