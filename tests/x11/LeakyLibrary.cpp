// A library that breaks both rules the library check enforces: it exports a symbol besides
// the two entries and needs the shared C++ runtime. The check must refuse it.
#include <string>

extern "C" __attribute__((visibility("default"))) void* VSTPluginMain(void*) {
    return nullptr;
}

extern "C" __attribute__((visibility("default"))) std::size_t zabrin_leaked_symbol(const char* s) {
    auto* text = new std::string(s);
    const std::size_t size = text->size();
    delete text;
    return size;
}
