/*
 * Hosts the plug-in through lilv for the tests. A shared World is built once on first use: it
 * loads the specifications and the bundle, finds the plug-in by URI, and owns the UridMap whose
 * features go to every lilv and plug-in call. Each LilvHost records the port symbols and defaults,
 * instantiates the plug-in, and connects port 0 to its own atom sequence buffer and every other
 * port to a float in `controls`. `run` prepares the sequence header, runs a block, checks the
 * buffer and decodes the MIDI into hex text. State goes either through lilv, with the `portValue`
 * and `setPortValue` callbacks, or straight through the plug-in's state interface as a Properties
 * map keyed by URI strings.
 */
#include "LilvHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <stdexcept>

namespace lv2_test {

namespace {
// A single mutex for every UridMap, so `map` and `unmap` can be called from the run thread and the
// test thread at once.
std::mutex uridMutex;
constexpr const char* kPluginUri = "urn:zabrin:plugin";
constexpr double kSampleRate = 48000.0;
} // namespace

// The features hold pointers to this object's own members, so a copied or moved UridMap would hand
// out pointers into the original.
UridMap::UridMap() {
    mapData = {this, [](LV2_URID_Map_Handle h, const char* uri) {
                   return static_cast<UridMap*>(h)->map(uri);
               }};
    unmapData = {this, [](LV2_URID_Unmap_Handle h, LV2_URID urid) {
                     return static_cast<UridMap*>(h)->unmap(urid);
                 }};
    mapEntry = {LV2_URID__map, &mapData};
    unmapEntry = {LV2_URID__unmap, &unmapData};
    featureList[0] = &mapEntry;
    featureList[1] = &unmapEntry;
    // LV2 feature arrays end in a null entry.
    featureList[2] = nullptr;
}

// Linear search. A URID is the index plus one, so 0 is never issued. For example, the first new
// URI gives 1, a second new one gives 2, and the first again gives 1. Each string sits behind a
// unique_ptr, so pointers from `unmap` stay valid as the vector grows.
LV2_URID UridMap::map(const char* uri) {
    std::lock_guard<std::mutex> lock(uridMutex);
    for (size_t i = 0; i < uris.size(); ++i) {
        if (*uris[i] == uri) {
            return static_cast<LV2_URID>(i + 1);
        }
    }
    uris.push_back(std::make_unique<std::string>(uri));
    return static_cast<LV2_URID>(uris.size());
}

const char* UridMap::unmap(LV2_URID urid) {
    std::lock_guard<std::mutex> lock(uridMutex);
    // URID 0 or a number never issued gives nullptr.
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1]->c_str() : nullptr;
}

World& world() {
    // The lambda runs once. The World is never deleted, so the returned reference stays valid for
    // the whole program.
    static World* const shared = [] {
        // Desktop hosts have cairo loaded for their own toolkit, so it stays when a plug-in
        // library goes. Kept loaded here too: unloaded with the plug-in, its global caches
        // would lose their roots and read as leaks.
        static void* const cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        (void)cairo;
        auto* w = new World;
        w->world = lilv_world_new();
        lilv_world_load_specifications(w->world);
        lilv_world_load_plugin_classes(w->world);
        // The trailing slash makes the file URI name the bundle directory.
        LilvNode* bundle = lilv_new_file_uri(w->world, nullptr, ZABRIN_LV2_BUNDLE "/");
        lilv_world_load_bundle(w->world, bundle);
        lilv_node_free(bundle);
        LilvNode* uri = lilv_new_uri(w->world, kPluginUri);
        // This is null if the bundle has no plug-in with this URI. The constructor and the tests
        // check for that.
        w->plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(w->world), uri);
        lilv_node_free(uri);
        return w;
    }();
    return *shared;
}

LilvHost::LilvHost() {
    World& w = world();
    if (!w.plugin) {
        return;
    }
    const uint32_t ports = lilv_plugin_get_num_ports(w.plugin);
    controls.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    // Only the defaults are wanted, so the minimum and maximum arrays are null.
    lilv_plugin_get_port_ranges_float(w.plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
        symbols[lilv_node_as_string(lilv_port_get_symbol(w.plugin, port))] = i;
        controls[i] = defaults[i];
    }
    // On failure the ports stay unconnected and `instance()` returns null.
    plugInstance = lilv_plugin_instantiate(w.plugin, kSampleRate, w.urids.features());
    if (!plugInstance) {
        return;
    }
    for (uint32_t i = 0; i < ports; ++i) {
        // Port 0 is taken as the output sequence, so `controls[0]` exists only to keep indices
        // aligned with ports.
        lilv_instance_connect_port(plugInstance, i,
                                   i == 0 ? static_cast<void*>(sequence)
                                          : static_cast<void*>(&controls[i]));
    }
}

// Deactivates first only if `activate` was the last call, since LV2 pairs activate with
// deactivate.
LilvHost::~LilvHost() {
    if (plugInstance) {
        if (active) {
            lilv_instance_deactivate(plugInstance);
        }
        lilv_instance_free(plugInstance);
    }
}

void LilvHost::activate() {
    lilv_instance_activate(plugInstance);
    active = true;
}

void LilvHost::deactivate() {
    lilv_instance_deactivate(plugInstance);
    active = false;
}

// Offers the whole buffer without poisoning it or reading it back, which keeps the benchmark loop
// cheap.
void LilvHost::runOnly(uint32_t frames) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
    seq->atom.size = kSequenceCapacity;
    seq->atom.type = 0;
    lilv_instance_run(plugInstance, frames);
}

std::vector<MidiEvent> LilvHost::run(uint32_t frames, uint32_t capacity) {
    // The host tells the plug-in the room it has in the atom's size (as jalv does, the whole
    // buffer's bytes, which the LV2 examples read as room for header and body); the rest is
    // poisoned, so that a write past that room shows.
    std::memset(sequence, 0xEE, sizeof sequence);
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
    seq->atom.size = capacity;
    seq->atom.type = world().urids.map(LV2_ATOM__Chunk);
    lilv_instance_run(plugInstance, frames);
    // Every byte from `capacity` to the end must still hold the poison. With capacity 48, bytes 48
    // to 8191 are checked.
    for (uint32_t i = capacity; i < kSequenceCapacity; ++i) {
        if (sequence[i] != 0xEE) {
            throw std::runtime_error("the plug-in wrote past the output buffer");
        }
    }
    // The atom size counts only the body, so it may be at most `capacity` minus the 8-byte header.
    // With capacity 48, the body may be up to 40 bytes.
    if (seq->atom.type != world().urids.map(LV2_ATOM__Sequence) ||
        seq->atom.size > capacity - sizeof(LV2_Atom)) {
        throw std::runtime_error("the output is no sequence within its buffer");
    }
    std::vector<MidiEvent> events;
    const LV2_URID midi = world().urids.map(LV2_MIDI__MidiEvent);
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
        if (ev->body.type != midi) {
            throw std::runtime_error("an event that is not MIDI");
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
        std::string text;
        for (uint32_t b = 0; b < ev->body.size; ++b) {
            char hex[4];
            // The bytes 0x90, 0x3C, 0x7F become "90 3C 7F". `hex` fits a space, two digits and the
            // NUL.
            std::snprintf(hex, sizeof hex, b == 0 ? "%02X" : " %02X", bytes[b]);
            text += hex;
        }
        events.push_back({ev->time.frames, text});
    }
    return events;
}

uint32_t LilvHost::portIndex(const std::string& symbol) const {
    auto it = symbols.find(symbol);
    if (it == symbols.end()) {
        throw std::out_of_range("no port " + symbol);
    }
    return it->second;
}

float& LilvHost::control(const std::string& symbol) {
    return controls[portIndex(symbol)];
}

// lilv calls this while saving. It returns a pointer into `controls`, which stays valid while the
// host lives. Unknown symbols and port 0 give size 0 and leave `type` unset.
const void* LilvHost::portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type) {
    auto* host = static_cast<LilvHost*>(self);
    auto it = host->symbols.find(symbol);
    if (it == host->symbols.end() || it->second == 0) {
        *size = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = world().urids.map(LV2_ATOM__Float);
    return &host->controls[it->second];
}

// lilv calls this while restoring. Unknown symbols, port 0, and values that are not one float are
// ignored.
void LilvHost::setPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                            uint32_t type) {
    auto* host = static_cast<LilvHost*>(self);
    auto it = host->symbols.find(symbol);
    if (it == host->symbols.end() || it->second == 0 || size != sizeof(float) ||
        type != world().urids.map(LV2_ATOM__Float)) {
        return; // a port this version does not have
    }
    std::memcpy(&host->controls[it->second], value, sizeof(float));
}

void LilvHost::restore(const LilvState* state) {
    // Port values arrive through `setPortValue`, and properties through the plug-in's state
    // interface.
    lilv_state_restore(state, plugInstance, &setPortValue, this, 0, world().urids.features());
}

std::string LilvHost::saveToString() {
    World& w = world();
    // No directories are given. Port values come from `portValue`.
    LilvState* state =
        lilv_state_new_from_instance(w.plugin, plugInstance, w.urids.mapFeature(), nullptr, nullptr,
                                     nullptr, nullptr, &portValue, this, 0, w.urids.features());
    if (!state) {
        // The result is empty if lilv builds no state, and also below if it cannot serialise one.
        return "";
    }
    char* text = lilv_state_to_string(w.world, w.urids.mapFeature(), w.urids.unmapFeature(), state,
                                      "urn:zabrin:test-state", nullptr);
    std::string saved = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return saved;
}

LilvState* LilvHost::parse(const std::string& text) {
    return lilv_state_new_from_string(world().world, world().urids.mapFeature(), text.c_str());
}

namespace {

// This is null when the plug-in has no state interface.
const LV2_State_Interface* stateInterface(LilvInstance* instance) {
    return static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
}

} // namespace

LilvHost::Properties LilvHost::saveProperties() {
    Properties saved;
    const LV2_State_Interface* state = stateInterface(plugInstance);
    if (!state) {
        return saved;
    }
    // Keys and types are stored as URI strings, so saved Properties compare equal whatever numbers
    // the URIDs got. A repeated key keeps the last value.
    auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                    uint32_t type, uint32_t) -> LV2_State_Status {
        auto& props = *static_cast<Properties*>(handle);
        UridMap& urids = world().urids;
        const auto* bytes = static_cast<const uint8_t*>(value);
        props[urids.unmap(key)] = {urids.unmap(type), {bytes, bytes + size}};
        return LV2_STATE_SUCCESS;
    };
    state->save(lilv_instance_get_handle(plugInstance), store, &saved, LV2_STATE_IS_POD,
                world().urids.features());
    return saved;
}

// Returns -1 without a state interface, or otherwise the plug-in's LV2_State_Status, where 0 is
// success.
int LilvHost::restoreProperties(const Properties& properties) {
    const LV2_State_Interface* state = stateInterface(plugInstance);
    if (!state) {
        return -1;
    }
    // A key missing from the map gives nullptr. The type string is mapped back to a URID for the
    // plug-in.
    auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
        const auto& props = *static_cast<const Properties*>(handle);
        UridMap& urids = world().urids;
        auto it = props.find(urids.unmap(key));
        if (it == props.end()) {
            return nullptr;
        }
        *size = it->second.value.size();
        *type = urids.map(it->second.type.c_str());
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return it->second.value.data();
    };
    // The handle is untyped. `retrieve` only reads through it.
    return state->restore(lilv_instance_get_handle(plugInstance), retrieve,
                          const_cast<Properties*>(&properties), 0, world().urids.features());
}

} // namespace lv2_test
