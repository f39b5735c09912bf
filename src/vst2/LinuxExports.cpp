// The entry points of zabrin.so. Linux hosts look for `VSTPluginMain`; older ones for
// `main`. Both are the module entry under another name, and the only symbols the library
// exports (see zabrin.map): everything else stays hidden, so that nothing of ours clashes
// with the host's own libraries.
#include "vst2/ModuleEntry.h"

#define ZABRIN_EXPORT __attribute__((visibility("default")))

extern "C" {

ZABRIN_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback host) {
    return zabrinMain(host);
}

// C++ reserves the name `main` for the program's entry, so the symbol gets it from the
// assembler instead.
ZABRIN_EXPORT vst::AEffect* legacyMain(vst::HostCallback host) __asm__("main");
vst::AEffect* legacyMain(vst::HostCallback host) {
    return zabrinMain(host);
}

} // extern "C"
