/*
 * Describes the module's classes to a host and hands out instances, all from the constant table
 * kClasses. getClassInfo, getClassInfo2 and getClassInfoUnicode each find a row by index through
 * rowAt, zero the host's record and fill it from that row. createInstance finds a row by class ID
 * and defers to its `make`. One static Factory serves every caller: acquireFactory adds a
 * reference each time, and release counts down but never frees it.
 */
#include "vst3/Factory.h"

#include "vst3/Vst3Strings.h"

#include <atomic>
#include <cstring>
#include <iterator>

namespace vst3edition {

using vst3::tresult;

namespace {

// One class the factory declares. `make` creates an instance answering `iid`, or is null
// while the class cannot be made yet.
struct ClassRow {
    // The class ID, copied into every info record and matched by createInstance.
    const vst3::Uid* cid;
    const char* category;
    const char* name;
    const char* subCategories;
    // A null `make` makes createInstance answer kNotImplemented for this class.
    tresult (*make)(const char* iid, void** object);
};

// A row's position is the index hosts pass to the getClassInfo calls; both rows have a null
// `make`.
const ClassRow kClasses[] = {
    {&kComponentCid, vst3::kVstAudioEffectClass, kClassName, vst3::kPlugTypeInstrument, nullptr},
    {&kControllerCid, vst3::kVstComponentControllerClass, kControllerClassName, "", nullptr},
};
constexpr int32_t kClassCount = static_cast<int32_t>(std::size(kClasses));

// Copies at most N - 1 bytes and always terminates, so a text longer than the field is cut rather
// than overrunning it; strncpy pads the rest with zeros.
template <size_t N>
void copyText(char (&destination)[N], const char* text) {
    std::strncpy(destination, text, N - 1);
    destination[N - 1] = '\0';
}

class Factory final : public vst3::IPluginFactory3 {
public:
    // All four factory interfaces are answered by the same object, with a reference added for the
    // caller; any other iid leaves *object null.
    tresult VST3CALL queryInterface(const vst3::TUID iid, void** object) override {
        if (!object) {
            return vst3::kInvalidArgument;
        }
        if (vst3::uidEquals(iid, vst3::FUnknown::iid) ||
            vst3::uidEquals(iid, vst3::IPluginFactory::iid) ||
            vst3::uidEquals(iid, vst3::IPluginFactory2::iid) ||
            vst3::uidEquals(iid, vst3::IPluginFactory3::iid)) {
            addRef();
            *object = static_cast<vst3::IPluginFactory3*>(this);
            return vst3::kResultOk;
        }
        *object = nullptr;
        return vst3::kNoInterface;
    }
    uint32_t VST3CALL addRef() override { return ++references; }
    // The compare-exchange loop decrements only while the count is above zero, so an extra release
    // leaves 0 instead of wrapping around; the answer is the count after the call.
    uint32_t VST3CALL release() override {
        // The factory outlives every reference: it is a part of the module, not of a host.
        uint32_t n = references.load();
        while (n > 0 && !references.compare_exchange_weak(n, n - 1)) {
        }
        return n > 0 ? n - 1 : 0;
    }

    tresult VST3CALL getFactoryInfo(vst3::PFactoryInfo* info) override {
        if (!info) {
            return vst3::kInvalidArgument;
        }
        // Zeroing first leaves every field not set below empty and terminated.
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, kVendor);
        copyText(info->url, kVendorUrl);
        copyText(info->email, kVendorEmail);
        // Declares that the classes' texts are also offered in UTF-16, through
        // getClassInfoUnicode.
        info->flags = vst3::PFactoryInfo::kUnicode;
        return vst3::kResultOk;
    }
    int32_t VST3CALL countClasses() override { return kClassCount; }
    tresult VST3CALL getClassInfo(int32_t index, vst3::PClassInfo* info) override {
        const ClassRow* row = rowAt(index);
        if (!row || !info) {
            return vst3::kInvalidArgument;
        }
        std::memset(info, 0, sizeof *info);
        vst3::copyUid(info->cid, *row->cid);
        info->cardinality = vst3::PClassInfo::kManyInstances;
        copyText(info->category, row->category);
        copyText(info->name, row->name);
        return vst3::kResultOk;
    }
    tresult VST3CALL createInstance(vst3::FIDString cid, vst3::FIDString iid,
                                    void** object) override {
        if (!object) {
            return vst3::kInvalidArgument;
        }
        *object = nullptr;
        for (const ClassRow& row : kClasses) {
            if (vst3::uidEquals(cid, *row.cid)) {
                return row.make ? row.make(iid, object) : vst3::kNotImplemented;
            }
        }
        // Reached only when no row's ID matches, which tells an unknown class apart from a
        // declared one without a maker.
        return vst3::kNoInterface;
    }
    tresult VST3CALL getClassInfo2(int32_t index, vst3::PClassInfo2* info) override {
        const ClassRow* row = rowAt(index);
        if (!row || !info) {
            return vst3::kInvalidArgument;
        }
        std::memset(info, 0, sizeof *info);
        vst3::copyUid(info->cid, *row->cid);
        info->cardinality = vst3::PClassInfo::kManyInstances;
        copyText(info->category, row->category);
        copyText(info->name, row->name);
        info->classFlags = 0;
        copyText(info->subCategories, row->subCategories);
        copyText(info->vendor, kVendor);
        copyText(info->version, kVersionText);
        copyText(info->sdkVersion, kSdkVersionText);
        return vst3::kResultOk;
    }
    // Category and subCategories stay 8-bit fields in the wide record; the name, vendor and
    // versions are written as UTF-16.
    tresult VST3CALL getClassInfoUnicode(int32_t index, vst3::PClassInfoW* info) override {
        const ClassRow* row = rowAt(index);
        if (!row || !info) {
            return vst3::kInvalidArgument;
        }
        std::memset(info, 0, sizeof *info);
        vst3::copyUid(info->cid, *row->cid);
        info->cardinality = vst3::PClassInfo::kManyInstances;
        copyText(info->category, row->category);
        vst3::copyToString(info->name, row->name);
        info->classFlags = 0;
        copyText(info->subCategories, row->subCategories);
        vst3::copyToString(info->vendor, kVendor);
        vst3::copyToString(info->version, kVersionText);
        vst3::copyToString(info->sdkVersion, kSdkVersionText);
        return vst3::kResultOk;
    }
    tresult VST3CALL setHostContext(vst3::FUnknown*) override {
        // Nothing of the host's is needed to describe or refuse classes.
        return vst3::kResultOk;
    }

private:
    // Any index outside 0 to kClassCount - 1, negative ones included, yields null, which each
    // getClassInfo variant turns into kInvalidArgument.
    static const ClassRow* rowAt(int32_t index) {
        return index >= 0 && index < kClassCount ? &kClasses[index] : nullptr;
    }

    std::atomic<uint32_t> references{0};
};

} // namespace

vst3::IPluginFactory3* acquireFactory() {
    // Built once, on the first call, and kept until the module unloads; every caller gets this one
    // object.
    static Factory factory;
    factory.addRef();
    return &factory;
}

} // namespace vst3edition
