// The VST3 factory as a host scanning the module meets it: the interfaces it answers, the
// vendor, the two classes in all three forms of class info, and creation refused until the
// classes are made on the core object.
#include "vst3/Factory.h"
#include "vst3/Vst3Abi.h"
#include "vst3/Vst3Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vst3;

namespace {

// Reads at most `capacity` UTF-16 units, so a field without a terminator is still bounded by its
// own size. The result is taken from `out` up to the first NUL that utf16ToUtf8 leaves in the
// 512-byte buffer.
std::string utf8(const char16* text, size_t capacity) {
    char out[512];
    utf16ToUtf8(text, capacity, out, sizeof out);
    return out;
}

// Each test takes one reference from acquireFactory and gives it back when the holder leaves
// scope, so the count stays balanced even when an ASSERT returns early.
struct FactoryHold {
    FactoryHold() : factory(vst3edition::acquireFactory()) {}
    ~FactoryHold() { factory->release(); }
    IPluginFactory3* factory;
};

// Each of the four ids must hand back the factory pointer itself. The loop releases the reference
// that each successful query adds.
TEST(Vst3Factory, AnswersAsEveryFactoryVersionAndNothingElse) {
    FactoryHold hold;
    for (const Uid* iid :
         {&FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid}) {
        void* object = nullptr;
        ASSERT_EQ(hold.factory->queryInterface(iid->bytes, &object), kResultOk);
        EXPECT_EQ(object, static_cast<void*>(hold.factory));
        static_cast<FUnknown*>(object)->release();
    }
    // The pointer starts non-null, pointing at the holder, so the next check proves that a refused
    // query writes nullptr and does not leave the old value.
    void* object = &hold;
    EXPECT_EQ(hold.factory->queryInterface(IComponent::iid.bytes, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    // The module has one factory: a host asking twice gets the same one.
    IPluginFactory3* again = vst3edition::acquireFactory();
    EXPECT_EQ(again, hold.factory);
    again->release();
}

TEST(Vst3Factory, DeclaresTheVendorAndItsUnicodeClassTexts) {
    FactoryHold hold;
    PFactoryInfo info;
    // With the struct pre-filled with 0x55, the checks below pass only if getFactoryInfo writes
    // every checked field, including the terminator of the empty url.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(hold.factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Ovindu");
    EXPECT_STREQ(info.url, "");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    // A null out-pointer is refused with kInvalidArgument instead of being written through.
    EXPECT_EQ(hold.factory->getFactoryInfo(nullptr), kInvalidArgument);
}

// Expected values for one class. The array order is the index order the getters use: the component
// at index 0 and its controller at 1.
struct ClassCase {
    const Uid* cid;
    const char* category;
    const char* name;
    const char* subCategories;
};

TEST(Vst3Factory, TheInstrumentAndItsControllerInAllThreeFormsOfClassInfo) {
    FactoryHold hold;
    const ClassCase classes[] = {
        {&vst3edition::kComponentCid, "Audio Module Class", "Zabrin", "Instrument"},
        {&vst3edition::kControllerCid, "Component Controller Class", "Zabrin Controller", ""},
    };
    ASSERT_EQ(hold.factory->countClasses(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const ClassCase& c = classes[i];
        SCOPED_TRACE(c.name);
        PClassInfo one;
        ASSERT_EQ(hold.factory->getClassInfo(i, &one), kResultOk);
        // uidEquals compares the raw 16-byte cid field against a Uid.
        EXPECT_TRUE(uidEquals(one.cid, *c.cid));
        EXPECT_EQ(one.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ(one.category, c.category);
        EXPECT_STREQ(one.name, c.name);

        PClassInfo2 two;
        ASSERT_EQ(hold.factory->getClassInfo2(i, &two), kResultOk);
        // The second and Unicode forms must report the same 16 cid bytes as the first form at the
        // same index.
        EXPECT_EQ(std::memcmp(two.cid, one.cid, 16), 0);
        EXPECT_STREQ(two.category, c.category);
        EXPECT_STREQ(two.name, c.name);
        EXPECT_STREQ(two.subCategories, c.subCategories);
        EXPECT_STREQ(two.vendor, "Ovindu");
        EXPECT_STREQ(two.version, "1.0.0");
        EXPECT_STREQ(two.sdkVersion, "VST 3.7.0");
        EXPECT_EQ(two.classFlags, 0u);

        PClassInfoW wide;
        ASSERT_EQ(hold.factory->getClassInfoUnicode(i, &wide), kResultOk);
        EXPECT_EQ(std::memcmp(wide.cid, one.cid, 16), 0);
        // In the Unicode form only name, vendor, version and sdkVersion are UTF-16 and go through
        // utf8. Category and subCategories stay 8-bit and are compared directly.
        EXPECT_STREQ(wide.category, c.category);
        // Each capacity is the size of the matching field in the 8-bit structs, so conversion
        // stops at the end of the field.
        EXPECT_EQ(utf8(wide.name, PClassInfo::kNameSize), c.name);
        EXPECT_STREQ(wide.subCategories, c.subCategories);
        EXPECT_EQ(utf8(wide.vendor, PClassInfo2::kVendorSize), "Ovindu");
        EXPECT_EQ(utf8(wide.version, PClassInfo2::kVersionSize), "1.0.0");
        EXPECT_EQ(utf8(wide.sdkVersion, PClassInfo2::kVersionSize), "VST 3.7.0");
    }
    PClassInfo one;
    PClassInfo2 two;
    PClassInfoW wide;
    // The indices on both sides of the valid range 0..1 are refused by all three getters.
    for (int32_t bad : {-1, 2}) {
        EXPECT_EQ(hold.factory->getClassInfo(bad, &one), kInvalidArgument);
        EXPECT_EQ(hold.factory->getClassInfo2(bad, &two), kInvalidArgument);
        EXPECT_EQ(hold.factory->getClassInfoUnicode(bad, &wide), kInvalidArgument);
    }
    EXPECT_EQ(hold.factory->getClassInfo(0, nullptr), kInvalidArgument);
}

// The class IDs are stored in hosts' projects: these bytes must never change.
TEST(Vst3Factory, ClassIdsAreTheOnesProjectsStore) {
    // The expected IDs are rebuilt here from four 32-bit words in big-endian order, independent of
    // how the plugin declares its constants.
    const Uid component =
        makeUid(UidOrder::BigEndian, 0xD6E46D2F, 0x5DA84925, 0x85760FD9, 0x386A0B79);
    const Uid controller =
        makeUid(UidOrder::BigEndian, 0xC4777953, 0x898042F3, 0xB9DFD713, 0x342F2F64);
#if !defined(_WIN32)
    EXPECT_EQ(std::memcmp(vst3edition::kComponentCid.bytes, component.bytes, 16), 0);
    EXPECT_EQ(std::memcmp(vst3edition::kControllerCid.bytes, controller.bytes, 16), 0);
#endif
    EXPECT_NE(std::memcmp(component.bytes, controller.bytes, 16), 0);
}

TEST(Vst3Factory, CreatesNothingUntilTheClassesCanBeMade) {
    FactoryHold hold;
    // Both known class ids are refused with kNotImplemented, and the out-pointer is cleared, for
    // as long as the classes cannot be made.
    for (const Uid* cid : {&vst3edition::kComponentCid, &vst3edition::kControllerCid}) {
        void* object = &hold;
        EXPECT_EQ(hold.factory->createInstance(cid->bytes, IComponent::iid.bytes, &object),
                  kNotImplemented);
        EXPECT_EQ(object, nullptr);
    }
    void* object = &hold;
    // A class id that belongs to no class, here an interface id, gives kNoInterface and clears the
    // pointer. A null class id gives kNoInterface too.
    EXPECT_EQ(hold.factory->createInstance(IComponent::iid.bytes, FUnknown::iid.bytes, &object),
              kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(hold.factory->createInstance(nullptr, FUnknown::iid.bytes, &object), kNoInterface);
    // A known class with a null out-pointer is refused as an invalid argument.
    EXPECT_EQ(hold.factory->createInstance(vst3edition::kComponentCid.bytes, FUnknown::iid.bytes,
                                           nullptr),
              kInvalidArgument);
    // A null host context is accepted.
    EXPECT_EQ(hold.factory->setHostContext(nullptr), kResultOk);
}

} // namespace
