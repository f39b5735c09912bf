// The LV2 editor's entry: lv2ui_descriptor, exported beside lv2_descriptor from the same
// binary (ui:binary is the plug-in's), so that with instance-access the editor reaches the
// plug-in's own objects. No C++ exception crosses into the host: a failure is a null UI.
#include "lv2/Ui.h"
#include "lv2/Uris.h"

#include <cstring>

#define ZABRIN_EXPORT __attribute__((visibility("default")))

namespace {

lv2::Ui* self(LV2UI_Handle handle) {
    return static_cast<lv2::Ui*>(handle);
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    try {
        return lv2::Ui::create(pluginUri, write, controller, widget, features);
    } catch (...) {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle) {
    try {
        delete self(handle);
    } catch (...) {
    }
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
    try {
        self(handle)->portEvent(port, size, format, buffer);
    } catch (...) {
    }
}

int idle(LV2UI_Handle handle) {
    try {
        return self(handle)->idle();
    } catch (...) {
        return 0;
    }
}

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) {
        return &idleInterface;
    }
    return nullptr;
}

const LV2UI_Descriptor kDescriptor = {lv2::kUiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

extern "C" ZABRIN_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
