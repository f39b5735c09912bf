// The LV2 binary's entry: lv2_descriptor, the only symbol it exports (see zabrin-lv2.map),
// with the instance's C entry points. No C++ exception crosses into the host: a failure is
// a refusal (a null instance, a state error).
#include "lv2/Plugin.h"
#include "lv2/Uris.h"

#include <cstring>

// Marks a symbol as exported from the shared object whatever the default visibility is.
#define ZABRIN_EXPORT __attribute__((visibility("default")))

namespace {

lv2::Plugin* self(LV2_Handle handle) {
    return static_cast<lv2::Plugin*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    // The bundle path is ignored; whatever create returns, null included, becomes the host's
    // handle.
    return lv2::Plugin::create(rate, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
    self(handle)->connect(port, data);
}

void activate(LV2_Handle handle) {
    // Exceptions are swallowed, so a failing activate leaves the host no sign of it.
    try {
        self(handle)->activate();
    } catch (...) {
    }
}

void run(LV2_Handle handle, uint32_t frames) {
    self(handle)->run(frames);
}

void deactivate(LV2_Handle handle) {
    try {
        self(handle)->deactivate();
    } catch (...) {
    }
}

void cleanup(LV2_Handle handle) {
    // The handle is the Plugin that create returned; deleting it ends the instance.
    delete self(handle);
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature* const*) {
    try {
        // Flags and features are ignored; an exception becomes LV2_STATE_ERR_UNKNOWN.
        return self(handle)->save(store, state);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
    try {
        return self(handle)->restore(retrieve, state);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri) {
    // One static interface table, built on the first call, serves every instance; any other
    // extension URI gets null.
    static const LV2_State_Interface state = {save, restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) {
        return &state;
    }
    return nullptr;
}

const LV2_Descriptor kDescriptor = {
    lv2::kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData,
};

} // namespace

extern "C" ZABRIN_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // A single plugin: index 0 only, and null past it so that hosts stop enumerating.
    return index == 0 ? &kDescriptor : nullptr;
}
