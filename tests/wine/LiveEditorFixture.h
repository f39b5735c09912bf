// A plug-in playing as in a host: switched on, its editor open in a window of the test, and
// an audio thread of the host's calling processReplacing. Tests that click the editor or
// drive it from other threads start from here.
#pragma once

#include "AudioClock.h"
#include "EditorWindow.h"
#include "InputInjector.h"
#include "PluginFixture.h"

#include <memory>

namespace wine_test {

class LiveEditorTest : public PluginTest {
protected:
    static constexpr int32_t kBlock = 128;

    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        switchOn(kBlock);
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        clock = std::make_unique<host::AudioClock>(*plugin, 48000.0, kBlock);
        clock->start();
    }
    void TearDown() override {
        if (clock) {
            clock->stop();
        }
        input.releaseAll();
        if (plugin && window.editor()) {
            plugin->dispatch(vst::effEditClose);
        }
    }

    EditorWindow window{554, 250};
    host::InputInjector input;               // releases whatever a failing test left down
    std::unique_ptr<host::AudioClock> clock; // the host's audio thread
};

} // namespace wine_test
