// A plug-in with its editor over small, plain artwork: a flat background and key, knob and
// switch images of the real sizes whose pixels say where they were taken from, so that tests
// can tell which part of which bitmap a control shows. Opens the editor in a fake host
// window.
#pragma once

#include "TestHost.h"
#include "editor/PerformerEditor.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "platform/headless/HeadlessGui.h"
#include "platform/headless/HeadlessInput.h"

#include <gtest/gtest.h>

namespace testing_host {

constexpr platform::Colour kFixtureBackground{90, 100, 110};

// Pixel (x, y) of a patterned fixture bitmap: red and green carry the position, blue the
// resource, so that a copied pixel names its origin.
inline platform::Colour fixturePixel(int resource, int x, int y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(resource)};
}

inline void installFixtureArtwork() {
    headless::setBitmapResource(editor::kBackgroundResource, 554, 250, kFixtureBackground);
    headless::setBitmapResource(editor::kKnobFaceResource, 23, 22, platform::Colour{255, 255, 255});
    for (auto [id, w, h] : {std::tuple{editor::kKnobHandleResource, 5, 5},
                            std::tuple{editor::kKeyTopResource, 72, 68},
                            std::tuple{editor::kKeyBottomResource, 72, 44},
                            std::tuple{editor::kSwitchResource, 12, 14}}) {
        std::vector<platform::Colour> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels.push_back(fixturePixel(id, x, y));
            }
        }
        headless::setBitmapResource(id, w, h, std::move(pixels));
    }
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        installFixtureArtwork();
        ASSERT_NE(host.load(), nullptr);
        ASSERT_NE(host.edition().performerEditor(), nullptr);
    }

    editor::PerformerEditor& editor() { return *host.edition().performerEditor(); }
    core::PerformerEffect& plugin() { return host.plugin(); }

    // Opens the editor in a fake host window; answers the editor window's handle.
    platform::WindowHandle open() {
        EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, &parentWindow), 1);
        return plugin().getEditorWindow();
    }

    // A left click at `at`: the button goes down there, the steps follow while the kit tracks
    // the mouse, then the button is up.
    void leftClick(kit::Point at, std::vector<headless::MouseStep> then = {}) {
        press(platform::kVkLeftButton, at, std::move(then));
    }
    void rightClick(kit::Point at) { press(platform::kVkRightButton, at, {}); }
    void middleClick(kit::Point at) { press(platform::kVkMiddleButton, at, {}); }
    void press(int button, kit::Point at, std::vector<headless::MouseStep> then) {
        headless::setKeyDown(button, true);
        headless::setCursor(at.x, at.y);
        headless::scriptMouse(std::move(then));
        headless::click(plugin().getEditorWindow(), {at.x, at.y});
        headless::setKeyDown(button, false);
    }

    // A press that the editor handles only after its button came up again: a touchpad tap,
    // or a click on a busy interface thread.
    void tap(kit::Point at, int button = platform::kVkLeftButton) {
        headless::setCursor(at.x, at.y);
        headless::click(plugin().getEditorWindow(), {at.x, at.y}, button);
    }

    const platform::Image& screen() {
        const platform::Image* pixels = headless::windowPixels(plugin().getEditorWindow());
        EXPECT_NE(pixels, nullptr);
        return *pixels;
    }

    TestHost host;
    int parentWindow = 0; // stands for the host's window; only its address is used
};

// An editor open and painted, with the host's calls and MIDI of the opening taken away: the
// starting point of tests that click, drag and turn the editor's controls.
class OpenEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        headless::paintAll(open());
        host.takeCalls();
        host.takeMidi();
    }
    void TearDown() override { editor().setKnobMode(kit::kCircularMode); }

    // What the next audio block sends.
    std::vector<std::string> midi() {
        host.process();
        return hex(host.takeMidi());
    }
};

} // namespace testing_host
