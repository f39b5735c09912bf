// The VST3 binary interface as this plug-in speaks it, part one: the basic types, result
// codes, interface IDs, the root interface and the module's factory. Written for this
// project from the format's published interface descriptions and documentation; every
// constant is named once, with its meaning. Records use the platform's natural alignment
// (which is what the published 8-byte packing gives for these members on every target we
// build). Layouts are pinned by static_asserts below and by a test, because a wrong
// offset, slot or ID byte is invisible to our own code and fatal in every real host.
//
// Interfaces are C++ classes of pure virtual methods and nothing else: no destructor, no
// data, single inheritance, so that the compiler's vtable is the format's method table,
// slot by slot in declaration order. Never add a virtual destructor to one of them.
#pragma once

#include <cstddef>
#include <cstdint>

// The interfaces' calling convention: stdcall on 32-bit Windows (as COM), the platform's
// default elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define VST3CALL __stdcall
#else
#define VST3CALL
#endif

namespace vst3 {

using char8 = char;
using char16 = char16_t;
using TChar = char16;           // every text the interfaces carry as UTF-16
using String128 = TChar[128];   // a UTF-16 text of at most 127 units and its terminator
using CString = const char8*;   // an ASCII or UTF-8 text
using FIDString = const char8*; // an identifier string (a class ID or a platform type)
using TBool = uint8_t;          // 0 false, anything else true
using tresult = int32_t;        // a method's result code
using TUID = char[16];          // an interface or class ID as the methods pass it

// Result codes. On Windows they are COM's HRESULTs; elsewhere small integers.
#if defined(_WIN32)
constexpr tresult kResultOk = 0;                                        // success (S_OK)
constexpr tresult kResultTrue = kResultOk;                              // yes
constexpr tresult kResultFalse = 1;                                     // no, or failure (S_FALSE)
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);     // E_NOINTERFACE
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u); // E_INVALIDARG
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);  // E_NOTIMPL
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);   // E_FAIL
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);  // E_UNEXPECTED
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);     // E_OUTOFMEMORY
#else
constexpr tresult kNoInterface = -1;    // the object does not implement the asked interface
constexpr tresult kResultOk = 0;        // success
constexpr tresult kResultTrue = 0;      // yes
constexpr tresult kResultFalse = 1;     // no, or failure
constexpr tresult kInvalidArgument = 2; // an argument was out of range or null
constexpr tresult kNotImplemented = 3;  // the method does nothing in this object
constexpr tresult kInternalError = 4;   // the object failed
constexpr tresult kNotInitialized = 5;  // called before initialize
constexpr tresult kOutOfMemory = 6;     // an allocation failed
#endif

// How the four 32-bit words of a published ID become its sixteen bytes. Windows stores IDs
// as COM GUIDs: the first word little-endian, then the second word's high half and low half
// each little-endian, then the last two words big-endian. Other platforms store all four
// words big-endian.
enum class UidOrder { Com, BigEndian };

#if defined(_WIN32)
constexpr UidOrder kPlatformUidOrder = UidOrder::Com;
#else
constexpr UidOrder kPlatformUidOrder = UidOrder::BigEndian;
#endif

// An interface or class ID as a value: the bytes that a TUID argument points to.
struct Uid {
    char bytes[16];
};

constexpr char uidByte(uint32_t word, int shift) {
    return static_cast<char>(static_cast<uint8_t>((word >> shift) & 0xFFu));
}

constexpr Uid makeUid(UidOrder order, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    if (order == UidOrder::Com) {
        return Uid{{uidByte(w1, 0), uidByte(w1, 8), uidByte(w1, 16), uidByte(w1, 24),
                    uidByte(w2, 16), uidByte(w2, 24), uidByte(w2, 0), uidByte(w2, 8),
                    uidByte(w3, 24), uidByte(w3, 16), uidByte(w3, 8), uidByte(w3, 0),
                    uidByte(w4, 24), uidByte(w4, 16), uidByte(w4, 8), uidByte(w4, 0)}};
    }
    return Uid{{uidByte(w1, 24), uidByte(w1, 16), uidByte(w1, 8), uidByte(w1, 0), uidByte(w2, 24),
                uidByte(w2, 16), uidByte(w2, 8), uidByte(w2, 0), uidByte(w3, 24), uidByte(w3, 16),
                uidByte(w3, 8), uidByte(w3, 0), uidByte(w4, 24), uidByte(w4, 16), uidByte(w4, 8),
                uidByte(w4, 0)}};
}

// The ID as this platform stores it, from the four words of its published definition.
constexpr Uid platformUid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    return makeUid(kPlatformUidOrder, w1, w2, w3, w4);
}

// Whether the sixteen bytes at `tuid` are `uid`. A null `tuid` is no ID.
inline bool uidEquals(const char* tuid, const Uid& uid) {
    if (tuid == nullptr) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        if (tuid[i] != uid.bytes[i]) {
            return false;
        }
    }
    return true;
}

inline void copyUid(char* destination, const Uid& uid) {
    for (int i = 0; i < 16; ++i) {
        destination[i] = uid.bytes[i];
    }
}

// The root of every interface: asking an object for another of its interfaces, and its
// reference count.
class FUnknown {
public:
    virtual tresult VST3CALL queryInterface(const TUID iid, void** object) = 0;
    virtual uint32_t VST3CALL addRef() = 0;
    virtual uint32_t VST3CALL release() = 0;
    static constexpr Uid iid = platformUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// A class that the host creates through the factory and then initializes with its context.
class IPluginBase : public FUnknown {
public:
    virtual tresult VST3CALL initialize(FUnknown* context) = 0;
    virtual tresult VST3CALL terminate() = 0;
    static constexpr Uid iid = platformUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// The factory's own description.
struct PFactoryInfo {
    enum Flags : int32_t {
        kNoFlags = 0,                      // nothing special
        kClassesDiscardable = 1 << 0,      // the classes' list may be cached by the host
        kLicenseCheck = 1 << 1,            // a class may refuse creation for want of a licence
        kComponentNonDiscardable = 1 << 3, // the module stays loaded while an instance lives
        kUnicode = 1 << 4,                 // the texts of the classes are UTF-16 (PClassInfoW)
    };
    static constexpr int kNameSize = 64;
    static constexpr int kURLSize = 256;
    static constexpr int kEmailSize = 128;
    char8 vendor[kNameSize]; // who made the module
    char8 url[kURLSize];     // their web address
    char8 email[kEmailSize]; // their contact address
    int32_t flags;           // Flags
};

// One class that the factory creates (the first version).
struct PClassInfo {
    static constexpr int32_t kManyInstances = 0x7FFFFFFF; // cardinality: any number of instances
    static constexpr int kCategorySize = 32;
    static constexpr int kNameSize = 64;
    TUID cid;                      // the class ID
    int32_t cardinality;           // kManyInstances
    char8 category[kCategorySize]; // kVstAudioEffectClass or kVstComponentControllerClass
    char8 name[kNameSize];         // the name a host shows
};

// Category of a processor component (IComponent) in PClassInfo::category.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
// Category of a separate edit controller in PClassInfo::category.
constexpr const char* kVstComponentControllerClass = "Component Controller Class";
// The sub-category that marks an instrument; sub-categories are joined with '|'.
constexpr const char* kPlugTypeInstrument = "Instrument";

// One class that the factory creates, with its vendor, version and sub-categories.
struct PClassInfo2 {
    static constexpr int kVendorSize = 64;
    static constexpr int kVersionSize = 64;
    static constexpr int kSubCategoriesSize = 128;
    TUID cid;
    int32_t cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32_t classFlags;                     // ComponentFlags
    char8 subCategories[kSubCategoriesSize]; // for example "Instrument|Generator"
    char8 vendor[kVendorSize];               // the class's vendor
    char8 version[kVersionSize];             // the class's version, "1.2.3"
    char8 sdkVersion[kVersionSize];          // the interface version the class speaks
};

// PClassInfo2 with the texts a person reads in UTF-16.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char8 category[PClassInfo::kCategorySize];
    char16 name[PClassInfo::kNameSize];
    uint32_t classFlags;
    char8 subCategories[PClassInfo2::kSubCategoriesSize];
    char16 vendor[PClassInfo2::kVendorSize];
    char16 version[PClassInfo2::kVersionSize];
    char16 sdkVersion[PClassInfo2::kVersionSize];
};

// Bits of PClassInfo2::classFlags.
enum ComponentFlags : uint32_t {
    kDistributable = 1 << 0,       // processor and controller may run on different computers
    kSimpleModeSupported = 1 << 1, // the class supports the simple IO mode
};

// The module's factory, which `GetPluginFactory` returns.
class IPluginFactory : public FUnknown {
public:
    virtual tresult VST3CALL getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t VST3CALL countClasses() = 0;
    virtual tresult VST3CALL getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult VST3CALL createInstance(FIDString cid, FIDString iid, void** object) = 0;
    static constexpr Uid iid = platformUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult VST3CALL getClassInfo2(int32_t index, PClassInfo2* info) = 0;
    static constexpr Uid iid = platformUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult VST3CALL getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    // The host's context (on Linux, where the run loop can be asked for).
    virtual tresult VST3CALL setHostContext(FUnknown* context) = 0;
    static constexpr Uid iid = platformUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
};

// A byte stream of the host's, through which state is saved and restored.
class IBStream : public FUnknown {
public:
    enum SeekMode : int32_t {
        kIBSeekSet = 0, // from the start
        kIBSeekCur = 1, // from the current position
        kIBSeekEnd = 2, // from the end
    };
    virtual tresult VST3CALL read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult VST3CALL write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult VST3CALL seek(int64_t position, int32_t mode, int64_t* result) = 0;
    virtual tresult VST3CALL tell(int64_t* position) = 0;
    static constexpr Uid iid = platformUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// The module's exports. `GetPluginFactory` on every platform; around it, on Windows
// `InitDll` after loading and `ExitDll` before unloading, on Linux `ModuleEntry` (given the
// library's handle) and `ModuleExit`. Each of those four answers whether it succeeded; a host
// unloads a module whose entry answers false.
using GetPluginFactoryProc = IPluginFactory*(VST3CALL*)();
using InitDllProc = bool (*)();
using ExitDllProc = bool (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();

static_assert(sizeof(Uid) == 16 && sizeof(TUID) == 16, "IDs are sixteen bytes");
static_assert(sizeof(char16) == 2, "TChar is one UTF-16 unit");
static_assert(sizeof(PFactoryInfo) == 452, "PFactoryInfo layout");
static_assert(offsetof(PFactoryInfo, flags) == 448, "PFactoryInfo layout");
static_assert(sizeof(PClassInfo) == 116, "PClassInfo layout");
static_assert(sizeof(PClassInfo2) == 440, "PClassInfo2 layout");
static_assert(offsetof(PClassInfo2, classFlags) == 116, "PClassInfo2 layout");
static_assert(sizeof(PClassInfoW) == 696, "PClassInfoW layout");
static_assert(offsetof(PClassInfoW, classFlags) == 180, "PClassInfoW layout");
static_assert(sizeof(FUnknown) == sizeof(void*), "an interface is one vtable pointer");

} // namespace vst3
