// The built VST3 bundle as a host meets it: the binary at its place in the bundle, loaded
// and unloaded as hosts do (LoadLibrary with InitDll/ExitDll on Windows, run under Wine;
// dlopen with ModuleEntry/ModuleExit on Linux), its exports, the factory's classes read
// through the export, and creation refused until the classes can be made.
#include "vst3/Factory.h"
#include "vst3/Vst3Abi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace vst3;

namespace {

#if defined(_WIN32)
// The bundle is copied beside the test program.
std::string bundleBinary() {
    // GetModuleFileNameA with a null module gives the running test executable's path; keeping
    // everything up to and including the last slash or backslash yields its folder, so the bundle
    // is found beside the test wherever it runs.
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const std::string path(exe);
    return path.substr(0, path.find_last_of("\\/") + 1) +
           "zabrin.vst3\\Contents\\x86_64-win\\zabrin.vst3";
}
using Handle = HMODULE;
Handle openLibrary(const std::string& path) {
    return LoadLibraryA(path.c_str());
}
void* symbol(Handle h, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(h, name));
}
bool closeLibrary(Handle h) {
    return FreeLibrary(h) != 0;
}
#else
std::string bundleBinary() {
    // ZABRIN_VST3_BUNDLE is joined to the literal at compile time, so the build must define it as
    // a string literal naming the bundle folder.
    return ZABRIN_VST3_BUNDLE "/Contents/x86_64-linux/zabrin.so";
}
using Handle = void*;
Handle openLibrary(const std::string& path) {
    // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails here rather
    // than on first call; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* symbol(Handle h, const char* name) {
    return dlsym(h, name);
}
bool closeLibrary(Handle h) {
    return dlclose(h) == 0;
}
#endif

// Copies the bytes of the object pointer from the symbol lookup into function pointer type F,
// avoiding a direct cast between object and function pointers; an absent export yields a null F.
template <typename F>
F entry(Handle h, const char* name) {
    F f;
    void* s = symbol(h, name);
    std::memcpy(&f, &s, sizeof f);
    return f;
}

// Loads the module and calls its entry as a host does; the reverse on destruction.
struct LoadedModule {
    // If loading fails, handle is null, entered stays false and the destructor does nothing.
    LoadedModule() : handle(openLibrary(bundleBinary())) {
        if (!handle) {
            return;
        }
#if defined(_WIN32)
        auto init = entry<InitDllProc>(handle, "InitDll");
        // entered is true only when the export exists and reports success.
        entered = init && init();
#else
        auto enter = entry<ModuleEntryProc>(handle, "ModuleEntry");
        // ModuleEntry is given the library's own handle.
        entered = enter && enter(handle);
#endif
    }
    ~LoadedModule() {
        if (handle) {
            close();
        }
    }
    // Requires a non-null handle. The exit entry runs before unloading because its code lives in
    // the library, and the library is unloaded even when the exit entry is missing or fails.
    bool close() {
#if defined(_WIN32)
        auto exit = entry<ExitDllProc>(handle, "ExitDll");
#else
        auto exit = entry<ModuleExitProc>(handle, "ModuleExit");
#endif
        const bool left = exit && exit();
        const bool closed = closeLibrary(handle);
        // Nulling the handle lets the destructor skip a second close after an explicit call.
        handle = nullptr;
        return left && closed;
    }
    Handle handle;
    bool entered = false;
};

TEST(Vst3Bundle, LoadsFromItsPlaceInTheBundleAndEntersAndLeaves) {
    // Twenty full load, enter, leave and unload cycles check that each cycle starts from a fresh
    // module state.
    for (int cycle = 0; cycle < 20; ++cycle) {
        LoadedModule module;
        ASSERT_NE(module.handle, nullptr) << bundleBinary();
        ASSERT_TRUE(module.entered);
        auto get = entry<GetPluginFactoryProc>(module.handle, "GetPluginFactory");
        ASSERT_NE(get, nullptr);
        IPluginFactory* factory = get();
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->countClasses(), 2);
        // The factory is released before close so the module leaves with no reference outstanding.
        factory->release();
        ASSERT_TRUE(module.close()) << "cycle " << cycle;
    }
}

TEST(Vst3Bundle, TheFactoryDeclaresTheInstrumentAndRefusesToMakeItYet) {
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << bundleBinary();
    IPluginFactory* factory = entry<GetPluginFactoryProc>(module.handle, "GetPluginFactory")();
    ASSERT_NE(factory, nullptr);
    IPluginFactory3* factory3 = nullptr;
    // A successful query adds a reference to factory3, which is released separately before the
    // factory itself.
    ASSERT_EQ(
        factory->queryInterface(IPluginFactory3::iid.bytes, reinterpret_cast<void**>(&factory3)),
        kResultOk);
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Ovindu");
    PClassInfo2 component{};
    ASSERT_EQ(factory3->getClassInfo2(0, &component), kResultOk);
    EXPECT_TRUE(uidEquals(component.cid, vst3edition::kComponentCid));
    EXPECT_STREQ(component.category, "Audio Module Class");
    EXPECT_STREQ(component.subCategories, "Instrument");
    EXPECT_STREQ(component.name, "Zabrin");
    EXPECT_STREQ(component.sdkVersion, "VST 3.7.0");
    PClassInfoW controller{};
    ASSERT_EQ(factory3->getClassInfoUnicode(1, &controller), kResultOk);
    EXPECT_TRUE(uidEquals(controller.cid, vst3edition::kControllerCid));
    EXPECT_STREQ(controller.category, "Component Controller Class");
    // object is preset to a non-null address so the later check proves createInstance cleared it
    // when refusing.
    void* object = &info;
    EXPECT_EQ(factory->createInstance(component.cid, IComponent::iid.bytes, &object),
              kNotImplemented);
    EXPECT_EQ(object, nullptr);
    factory3->release();
    factory->release();
}

#if defined(_WIN32)
TEST(Vst3Bundle, ExportsOnlyTheFactoryAndTheDllEntriesAndImportsOnlySystemLibraries) {
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << bundleBinary();
    // The HMODULE is the module's base address in memory, so the PE headers are read in place:
    // e_lfanew gives the NT header offset, and each directory entry is a relative address added to
    // base.
    auto* base = reinterpret_cast<const uint8_t*>(module.handle);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY* dirs = nt->OptionalHeader.DataDirectory;
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        base + dirs[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    // AddressOfNames is an array of NumberOfNames relative addresses of null-terminated names; a
    // set makes the comparison ignore order.
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        exported.insert(reinterpret_cast<const char*>(base + names[i]));
    }
    EXPECT_EQ(exported, (std::set<std::string>{"ExitDll", "GetPluginFactory", "InitDll"}));

    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL",   "GDI32.DLL",
                                          "MSVCRT.DLL",   "ADVAPI32.DLL", "MSIMG32.DLL"};
    auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        base + dirs[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress);
    // The import descriptor table ends with an entry whose Name is zero.
    for (; import->Name != 0; ++import) {
        std::string name = reinterpret_cast<const char*>(base + import->Name);
        // Uppercasing makes the comparison ignore case, matching the uppercase names in the set.
        for (char& c : name) {
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(system.count(name)) << "imports " << name;
    }
}
#else
TEST(Vst3Bundle, HasNoWindowsEntries) {
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << bundleBinary();
    // dlsym returns null for an absent symbol, so these checks show the Windows entries are not
    // exported.
    EXPECT_EQ(symbol(module.handle, "InitDll"), nullptr);
    EXPECT_EQ(symbol(module.handle, "ExitDll"), nullptr);
}
#endif

} // namespace
