// The VST3 module's factory: what a host reads when it scans the module (the vendor, and one
// entry per class: the instrument's processor component in the audio-module class, and its
// edit controller), and where it asks for instances. One factory per loaded module, never
// freed: its reference count only tells the host's calls apart, as hosts release the factory
// they were given before unloading.
//
// The class IDs are forever: hosts store them in every project that uses the plug-in.
//
// Until the edition's component and controller are built on the core object, no class has a
// maker: createInstance answers kNotImplemented for a declared class (and kNoInterface for an
// unknown one), so that no host is given half a plug-in. A class is made by the `make` of its
// row in Factory.cpp.
//
// Threads: the host scans and creates from its UI thread; every answer reads constants.
#pragma once

#include "vst3/Vst3Base.h"

namespace vst3edition {

// The instrument: its processor component (IComponent, IAudioProcessor).
constexpr vst3::Uid kComponentCid =
    vst3::platformUid(0xD6E46D2F, 0x5DA84925, 0x85760FD9, 0x386A0B79);
// Its edit controller (IEditController, IUnitInfo).
constexpr vst3::Uid kControllerCid =
    vst3::platformUid(0xC4777953, 0x898042F3, 0xB9DFD713, 0x342F2F64);

constexpr const char* kVendor = "Ovindu";
constexpr const char* kVendorUrl = "";
constexpr const char* kVendorEmail = "";
constexpr const char* kClassName = "Zabrin";
constexpr const char* kControllerClassName = "Zabrin Controller";
// The plug-in's version as hosts show it.
constexpr const char* kVersionText = "1.0.0";
// The interface version the classes speak, in the form hosts read ("VST 3.x.y").
constexpr const char* kSdkVersionText = "VST 3.7.0";

// The module's one factory, with a reference added for the caller (what GetPluginFactory
// returns).
vst3::IPluginFactory3* acquireFactory();

} // namespace vst3edition
