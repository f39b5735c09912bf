// The module's entry: the host calls it (exported as `main`) with its callback and gets
// the plug-in's AEffect record, or null when the host gives no version or the instance
// cannot be made.
#pragma once

#include "vst2/VstAbi.h"

extern "C" vst::AEffect* VSTCALL zabrinMain(vst::HostCallback host);
