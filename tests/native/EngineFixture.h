// A loaded plug-in with the headless keyboard and mouse under the test's control, and
// helpers to play it one audio block at a time.
#pragma once

#include "TestHost.h"

#include "platform/headless/HeadlessInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_host {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.load(), nullptr); }

    core::PerformerEffect& plugin() { return host.plugin(); }

    // Sets a parameter and notifies its group, as an editor change does.
    void setNotified(int32_t index, float value) {
        plugin().setParameter(index, value);
        core::GroupItem item = plugin().findGroup(index);
        item.group->onChange(item.local);
    }

    void down(int virtualKey) { headless::setKeyDown(virtualKey, true); }
    void up(int virtualKey) { headless::setKeyDown(virtualKey, false); }

    // One audio callback; the MIDI it handed to the host.
    std::vector<std::string> block() {
        host.process();
        return hex(host.takeMidi());
    }

    TestHost host;
};

using Messages = std::vector<std::string>;

} // namespace testing_host
