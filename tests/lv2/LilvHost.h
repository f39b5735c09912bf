// A small LV2 host of our own on Debian's lilv, for the tests and the benchmark: it finds
// the bundle, instantiates the plug-in with a URID map, connects every port to buffers of its
// own, runs blocks and reads the MIDI of the output sequence, and applies presets and states
// through lilv as real hosts do.
//
// Threads: one instance on the test's thread; run may be called from another thread while
// no other call is made.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2_test {

// URIs to numbers and back, as a host maps them; any thread (the map is locked).
class UridMap {
public:
    UridMap();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);
    const LV2_Feature* const* features() const { return featureList; }
    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::vector<std::unique_ptr<std::string>> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
    LV2_Feature mapEntry;
    LV2_Feature unmapEntry;
    const LV2_Feature* featureList[3];
};

// The world with the bundle loaded (ZABRIN_LV2_BUNDLE), shared by every host of the program.
struct World {
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridMap urids;
};
World& world();

// A MIDI event of the output sequence: its frame and bytes ("90 3C 7F").
struct MidiEvent {
    int64_t frame;
    std::string bytes;
};

class LilvHost {
public:
    static constexpr uint32_t kSequenceCapacity = 8192;

    // Instantiates the plug-in at 48 kHz; `instance()` is null if that failed.
    LilvHost();
    ~LilvHost();

    LilvInstance* instance() const { return plugInstance; }

    void activate();
    void deactivate();
    // One block; the events the plug-in wrote into the output sequence. `capacity` is the
    // output buffer's size as the host tells the plug-in.
    std::vector<MidiEvent> run(uint32_t frames = 256, uint32_t capacity = kSequenceCapacity);
    // The same without reading the sequence (the benchmark's loop).
    void runOnly(uint32_t frames);

    // A control port's buffer by its symbol or index.
    float& control(const std::string& symbol);
    float& control(uint32_t index) { return controls.at(index); }
    uint32_t portIndex(const std::string& symbol) const;

    // Restores a preset or a saved state through lilv: its port values into the port
    // buffers, its properties through the plug-in's state interface.
    void restore(const LilvState* state);
    // The instance's state as lilv saves it (port values and properties), serialised.
    std::string saveToString();
    // A state parsed back from a string; null if lilv cannot read it.
    LilvState* parse(const std::string& text);

    // The plug-in's own state interface, without lilv: what `save` stores, by key, and a
    // `restore` from exactly these bytes.
    struct Property {
        std::string type; // the value's type URI
        std::vector<uint8_t> value;
        bool operator==(const Property& other) const {
            return type == other.type && value == other.value;
        }
    };
    using Properties = std::map<std::string, Property>;
    Properties saveProperties();
    int restoreProperties(const Properties& properties);

private:
    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size,
                             uint32_t type);

    LilvInstance* plugInstance = nullptr;
    std::vector<float> controls;
    std::map<std::string, uint32_t> symbols;
    alignas(8) uint8_t sequence[kSequenceCapacity] = {};
    bool active = false;
};

} // namespace lv2_test
