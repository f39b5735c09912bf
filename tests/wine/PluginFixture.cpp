/*
 * Loads the real zabrin.dll from beside the test program and makes one instance through its entry,
 * with the recorder as host; tests call switchOn before playing and takeBytes to drain the MIDI
 * heard.
 */
#include "PluginFixture.h"

#include <windows.h>

namespace wine_test {

std::string besideTestProgram(const std::string& name) {
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    // With no separator in the path, find_last_of gives npos, npos + 1 wraps to 0, and the name
    // stands alone.
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

void PluginTest::SetUp() {
    std::string error;
    ASSERT_TRUE(library.load(besideTestProgram("zabrin.dll"), error)) << error;
    plugin = host::PluginInstance::create(library.entry(), recorder);
    ASSERT_NE(plugin, nullptr) << "`main` made no instance";
}

void PluginTest::switchOn(int32_t blockSize) {
    plugin->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin->dispatch(vst::effSetBlockSize, 0, blockSize);
    plugin->dispatch(vst::effMainsChanged, 0, 1);
}

std::vector<Bytes> PluginTest::takeBytes() {
    std::vector<Bytes> bytes;
    for (const host::MidiRecord& record : recorder.takeMidi()) {
        bytes.push_back(record.bytes);
    }
    return bytes;
}

} // namespace wine_test
