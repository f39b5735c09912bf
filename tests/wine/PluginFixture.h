// The fixture of the end-to-end tests: the real zabrin.dll, loaded from beside the test
// program through the host's own loader, with a recording host callback.
#pragma once

#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace wine_test {

using Bytes = std::array<uint8_t, 4>;

// A file beside the running test program.
std::string besideTestProgram(const std::string& name);

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Prepares the plug-in as a host does before it plays: 48 kHz, `blockSize` frames,
    // switched on.
    void switchOn(int32_t blockSize);

    // The MIDI bytes the host received since the last call, in order.
    std::vector<Bytes> takeBytes();

    host::PluginLibrary library;
    host::HostRecorder recorder;
    std::unique_ptr<host::PluginInstance> plugin; // closed before the library goes
};

} // namespace wine_test
