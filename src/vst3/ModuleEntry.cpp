// The VST3 module's exports, the only symbols the bundle's binary makes visible
// (zabrin-vst3.def on Windows, zabrin-vst3.map on Linux): `GetPluginFactory` everywhere,
// and around it what each platform's hosts call after loading and before unloading. The
// module keeps nothing that needs setting up or tearing down yet, so the entries only
// answer that they succeeded.
#include "vst3/Factory.h"

#if defined(_WIN32)
#define ZABRIN_VST3_EXPORT // the .def file names the exports
#else
#define ZABRIN_VST3_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {

ZABRIN_VST3_EXPORT vst3::IPluginFactory* VST3CALL GetPluginFactory() {
    return vst3edition::acquireFactory();
}

#if defined(_WIN32)
ZABRIN_VST3_EXPORT bool InitDll() {
    return true;
}
ZABRIN_VST3_EXPORT bool ExitDll() {
    return true;
}
#else
ZABRIN_VST3_EXPORT bool ModuleEntry(void*) {
    return true;
}
ZABRIN_VST3_EXPORT bool ModuleExit() {
    return true;
}
#endif

} // extern "C"
