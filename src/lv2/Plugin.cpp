#include "lv2/Plugin.h"

#include "editor/PerformerEditor.h"
#include "lv2/Uris.h"
#include "platform/EventLoop.h"

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace lv2 {

namespace {

// The length of a channel message from its status byte; 0 for anything else, which no
// composer of ours makes and the sequence does not take.
uint32_t messageSize(uint8_t status) {
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 3;
    case 0xC0:
    case 0xD0:
        return 2;
    default:
        return 0;
    }
}

const void* featureData(const LV2_Feature* const* features, const char* uri) {
    for (; features && *features; ++features) {
        if (std::strcmp((*features)->URI, uri) == 0) {
            return (*features)->data;
        }
    }
    return nullptr;
}

// One property of an atom object's body, walked without trusting its sizes.
struct Property {
    LV2_URID key;
    const LV2_Atom* value;
};

// Calls `visit` with each property of an object body of `size` bytes; false when a property
// runs past the end.
template <typename Visit>
bool forEachProperty(const LV2_Atom_Object_Body* body, uint32_t size, Visit visit) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(body);
    uint32_t offset = sizeof(LV2_Atom_Object_Body);
    while (offset < size) {
        if (size - offset < sizeof(LV2_Atom_Property_Body)) {
            return false;
        }
        const auto* property = reinterpret_cast<const LV2_Atom_Property_Body*>(bytes + offset);
        const uint32_t length = sizeof(LV2_Atom_Property_Body) + property->value.size;
        if (property->value.size > size - offset - sizeof(LV2_Atom_Property_Body)) {
            return false;
        }
        visit(Property{property->key, &property->value});
        offset += lv2_atom_pad_size(length);
    }
    return true;
}

} // namespace

Plugin::Plugin(LV2_URID_Map* urid) : map(urid), ports(controlPorts()) {
    auto uri = [this](const char* text) { return map->map(map->handle, text); };
    urids.atomInt = uri(LV2_ATOM__Int);
    urids.atomFloat = uri(LV2_ATOM__Float);
    urids.atomString = uri(LV2_ATOM__String);
    urids.atomVector = uri(LV2_ATOM__Vector);
    urids.atomObject = uri(LV2_ATOM__Object);
    urids.midiEvent = uri(LV2_MIDI__MidiEvent);
    urids.currentProgram = uri(kStateCurrentProgram);
    for (int p = 0; p < core::kNumPrograms; ++p) {
        urids.program[p] = uri((std::string(kStateProgram) + std::to_string(p)).c_str());
    }
    urids.programType = uri(kStateProgramType);
    urids.programName = uri(kStateProgramName);
    urids.programValues = uri(kStateProgramValues);
    lv2_atom_forge_init(&forge, map);
}

Plugin* Plugin::create(double sampleRate, const LV2_Feature* const* features) {
    auto* urid =
        static_cast<LV2_URID_Map*>(const_cast<void*>(featureData(features, LV2_URID__map)));
    if (!urid) {
        return nullptr;
    }
    try {
        std::unique_ptr<Plugin> plugin(new Plugin(urid));
        plugin->rate = sampleRate;
        plugin->effect =
            std::make_unique<core::PerformerEffect>(static_cast<engine::HostLink*>(plugin.get()));
        plugin->effect->setSampleRate(static_cast<float>(sampleRate));
        try {
            plugin->view = std::make_unique<editor::PerformerEditor>(
                *plugin->effect, static_cast<kit::EditorHost*>(plugin.get()));
            plugin->effect->setValueView(plugin->view.get());
        } catch (const std::bad_alloc&) {
            // No editor: the instance plays on, and an LV2 editor is refused.
        }
        plugin->switched = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
        return plugin.release();
    } catch (...) {
        return nullptr;
    }
}

Plugin::~Plugin() {
    // A window still open is closed while its controls can still reach the core.
    if (view) {
        view->close();
        effect->setValueView(nullptr);
    }
    // The host may have closed the last editor from the window thread: that thread is let
    // finish before the library can go.
    platform::finishWindowThread();
}

bool Plugin::sendMidi(const engine::MidiMessage* messages, int32_t count) {
    if (!writing.load(std::memory_order_acquire) ||
        runThread.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
        return false;
    }
    bool all = true;
    for (int32_t m = 0; m < count; ++m) {
        const uint8_t bytes[3] = {messages[m].status, messages[m].data1, messages[m].data2};
        const uint32_t size = messageSize(bytes[0]);
        if (size == 0) {
            continue;
        }
        // A whole event or none: a sequence never ends in half an event.
        const uint32_t needed = sizeof(LV2_Atom_Event) + lv2_atom_pad_size(size);
        if (forge.size - forge.offset < needed) {
            all = false;
            continue;
        }
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_atom(&forge, size, urids.midiEvent);
        lv2_atom_forge_write(&forge, bytes, size);
    }
    return all;
}

void Plugin::connect(uint32_t port, void* data) {
    if (port == kMidiOutPort) {
        out = static_cast<LV2_Atom_Sequence*>(data);
    } else if (port == kProgramPort) {
        programControl = static_cast<const float*>(data);
    } else if (const int32_t index = portParam(port); index >= 0) {
        controls[index] = static_cast<const float*>(data);
    }
}

void Plugin::activate() {
    effect->resume();
}

void Plugin::deactivate() {
    effect->suspend();
}

void Plugin::applyProgram() {
    const float value = programControl ? *programControl : appliedProgram;
    if (std::isnan(value) || value == appliedProgram) {
        return;
    }
    appliedProgram = value;
    const auto program = static_cast<int32_t>(
        std::fmin(std::fmax(std::round(value), 0.0f), static_cast<float>(core::kNumPrograms - 1)));
    const int32_t current = effect->getProgram();
    if (program == current) {
        return;
    }
    for (int32_t p = 0; p < core::kNumPrograms; ++p) {
        switched[p] = effect->program(p);
    }
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        switched[current].values[i] = effect->getParameter(i);
    }
    effect->replacePrograms(switched.get(), program);
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        effect->storeParameter(i, switched[program].values[i]);
    }
}

void Plugin::applyPorts() {
    const bool all = applyAll.load(std::memory_order_acquire);
    if (all) {
        applyAll.store(false, std::memory_order_relaxed);
    }
    // The program first: ports the host changed in the same step (a preset's) go on top.
    applyProgram();
    for (int32_t i = 0; i < core::kNumParams; ++i) {
        if (!controls[i]) {
            continue;
        }
        const float value = *controls[i];
        if (value == applied[i].load(std::memory_order_relaxed) && !all) {
            continue;
        }
        applied[i].store(value, std::memory_order_relaxed);
        if (std::isnan(value)) {
            continue;
        }
        // Stored without being shown in the editor: an LV2 editor follows the ports through
        // the host, and the editor's path may try a lock.
        effect->storeParameter(i, toRaw(ports[i], value, effect->getParameter(i)));
    }
}

bool Plugin::portHolds(int32_t index, float value) const {
    if (index < 0 || index >= core::kNumParams) {
        return true;
    }
    const float port = applied[index].load(std::memory_order_relaxed);
    // Compared as raw values: a gain's figure and the figure its raw value reads as may differ
    // in the last bit.
    return !std::isnan(port) && toRaw(ports[index], port, value) == value;
}

void Plugin::run(uint32_t frames) {
    if (!out || out->atom.size < sizeof(LV2_Atom_Sequence)) {
        // No room for even an empty sequence: the keys are still polled, their MIDI dropped.
        applyPorts();
        effect->processReplacing(static_cast<int32_t>(frames));
        return;
    }
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(out), out->atom.size);
    lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
    applyPorts();
    runThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    writing.store(true, std::memory_order_release);
    effect->processReplacing(static_cast<int32_t>(frames));
    writing.store(false, std::memory_order_release);
    lv2_atom_forge_pop(&forge, &sequenceFrame);
}

LV2_State_Status Plugin::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    const int32_t current = effect->getProgram();
    LV2_State_Status status =
        store(handle, urids.currentProgram, &current, sizeof current, urids.atomInt, flags);
    if (status != LV2_STATE_SUCCESS) {
        return status;
    }
    // A program's object: generous room for the name and the values, written by a forge of
    // its own (the run's forge belongs to the audio thread).
    std::vector<uint8_t> buffer(4096 + sizeof(float) * core::kNumParams);
    LV2_Atom_Forge writer;
    lv2_atom_forge_init(&writer, map);
    for (int32_t p = 0; p < core::kNumPrograms; ++p) {
        const core::ProgramSlot& slot = effect->program(p);
        lv2_atom_forge_set_buffer(&writer, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&writer, &frame, 0, urids.programType);
        lv2_atom_forge_key(&writer, urids.programName);
        lv2_atom_forge_string(&writer, slot.name,
                              static_cast<uint32_t>(strnlen(slot.name, core::kProgramNameSize)));
        lv2_atom_forge_key(&writer, urids.programValues);
        lv2_atom_forge_vector(&writer, sizeof(float), urids.atomFloat, core::kNumParams,
                              slot.values);
        lv2_atom_forge_pop(&writer, &frame);
        const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
        status = store(handle, urids.program[p], atom + 1, atom->size, atom->type, flags);
        if (status != LV2_STATE_SUCCESS) {
            return status;
        }
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status Plugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    // Everything is read and checked into a copy first: a bad state changes nothing.
    auto programs = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    for (int32_t p = 0; p < core::kNumPrograms; ++p) {
        programs[p] = effect->program(p);
    }
    int32_t current = effect->getProgram();
    const core::ProgramSlot defaults;

    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    if (const void* value = retrieve(handle, urids.currentProgram, &size, &type, &flags)) {
        if (type != urids.atomInt || size != sizeof(int32_t)) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        int32_t stored;
        std::memcpy(&stored, value, sizeof stored);
        current = stored < 0 ? 0 : stored >= core::kNumPrograms ? core::kNumPrograms - 1 : stored;
    }
    for (int32_t p = 0; p < core::kNumPrograms; ++p) {
        const void* value = retrieve(handle, urids.program[p], &size, &type, &flags);
        if (!value) {
            continue; // a program the state does not hold stays as it is
        }
        if (type != urids.atomObject || size < sizeof(LV2_Atom_Object_Body) || size > UINT32_MAX) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        const auto* body = static_cast<const LV2_Atom_Object_Body*>(value);
        if (body->otype != urids.programType) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        const LV2_Atom* name = nullptr;
        const LV2_Atom* values = nullptr;
        const bool whole = forEachProperty(body, static_cast<uint32_t>(size), [&](Property prop) {
            if (prop.key == urids.programName) {
                name = prop.value;
            } else if (prop.key == urids.programValues) {
                values = prop.value;
            }
        });
        if (!whole || !name || !values) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(name));
        if (name->type != urids.atomString || name->size == 0 || text[name->size - 1] != '\0') {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(values);
        if (values->type != urids.atomVector || values->size < sizeof(LV2_Atom_Vector_Body) ||
            vector->body.child_type != urids.atomFloat ||
            vector->body.child_size != sizeof(float)) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        // An earlier version's shorter program gives the parameters it lacks a new program's
        // defaults; a later version's longer one loads the values this one knows. A vector of
        // no values, or of a part of one, is no program any version wrote.
        const uint32_t bytes = values->size - sizeof(LV2_Atom_Vector_Body);
        const uint32_t count = bytes / sizeof(float);
        if (count == 0 || bytes % sizeof(float) != 0) {
            return LV2_STATE_ERR_BAD_TYPE;
        }
        const auto* floats = reinterpret_cast<const uint8_t*>(vector + 1);
        core::ProgramSlot& slot = programs[p];
        for (int32_t i = 0; i < core::kNumParams; ++i) {
            float v = defaults.values[i];
            if (static_cast<uint32_t>(i) < count) {
                std::memcpy(&v, floats + sizeof(float) * i, sizeof v);
            }
            if (std::isnan(v)) {
                return LV2_STATE_ERR_BAD_TYPE;
            }
            slot.values[i] = clampRaw(ports[i], v);
        }
        core::copyText(slot.name, text, core::kProgramNameSize - 1);
    }
    effect->replacePrograms(programs.get(), current);
    applyAll.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
}

} // namespace lv2
