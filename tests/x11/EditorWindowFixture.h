// The whole plug-in with its editor open in a window of the test's own on the display named
// by $DISPLAY (a private Xvfb): made through the module entry and driven through its AEffect
// record as a Linux host drives it (effEditOpen with the parent's window id, effEditIdle),
// with the window's pixels read back and XTest for the user's hands. The test's thread is
// the host's user-interface thread; the test's own X connection is separate from the
// plug-in's, as a host's is.
//
// Threads: the test's thread; `Hands` is an X connection for another thread (input while a
// popup menu holds the interface thread).
#pragma once

// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "BlockMidi.h"
#include "PluginObject.h"
#include "platform/Graphics.h"
#include "vst2/ModuleEntry.h"
#include "vst2/VstAbi.h"

#include "PopupSearch.h"
#include "WaitUntil.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace x11_testing {

constexpr int kEditorWidth = 554;
constexpr int kEditorHeight = 250;

// The pixels of a window, read with XGetImage.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<platform::Colour> pixels;
    platform::Colour at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Capture capture(::Display* display, ::Window window, int width, int height) {
    Capture c;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) {
        return c;
    }
    c.width = width;
    c.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            c.pixels.push_back({static_cast<uint8_t>((p & image->red_mask) >> 16),
                                static_cast<uint8_t>((p & image->green_mask) >> 8),
                                static_cast<uint8_t>(p & image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return c;
}

// Input from a connection of its own: XTest pointer and keys in root coordinates.
class Hands {
public:
    Hands() : display(XOpenDisplay(nullptr)) {}
    ~Hands() {
        if (display) {
            XCloseDisplay(display);
        }
    }
    Hands(const Hands&) = delete;
    Hands& operator=(const Hands&) = delete;

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
        XSync(display, False);
    }
    void click(int x, int y, unsigned button = 1) {
        moveTo(x, y);
        XTestFakeButtonEvent(display, button, True, 0);
        XTestFakeButtonEvent(display, button, False, 0);
        XSync(display, False);
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
    }
    // The first mapped override-redirect window on the screen (a popup menu), waiting up to
    // `ms` (0: looking once); 0 when none came.
    ::Window waitForPopup(int ms, XWindowAttributes* attributes) {
        ::Window found = 0;
        test_wait::waitUntil([&] { return (found = shownPopup(display, attributes)) != 0; },
                             std::chrono::milliseconds(ms), std::chrono::milliseconds(10));
        return found;
    }

    ::Display* display;
};

class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "these tests need $DISPLAY (an Xvfb)";
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        current = this;
        effect = zabrinMain(&EditorWindowTest::callback);
        ASSERT_NE(effect, nullptr);
        dispatch(vst::effMainsChanged, 0, 1);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), kParentX, kParentY,
                                     kEditorWidth + 20, kEditorHeight + 20, 0, 0, 0x808080);
        XSelectInput(display, parent, StructureNotifyMask);
        XMapWindow(display, parent);
        XEvent e;
        do {
            XNextEvent(display, &e);
        } while (e.type != MapNotify);
    }

    void TearDown() override {
        if (effect) {
            dispatch(vst::effEditClose);
            dispatch(vst::effClose);
        }
        if (display) {
            if (parent) {
                XDestroyWindow(display, parent);
            }
            XCloseDisplay(display);
        }
        current = nullptr;
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    core::PerformerEffect& plugin() { return testing_plugin::performerOf(effect); }
    vst::PerformerEdition& edition() { return testing_plugin::editionOf(effect); }
    float parameter(int32_t index) { return effect->getParameter(effect, index); }

    // Opens the editor in the parent window; answers its window.
    ::Window open() {
        EXPECT_EQ(dispatch(vst::effEditOpen, 0, 0,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(parent))),
                  1);
        return editorWindow();
    }
    ::Window editorWindow() {
        return static_cast<::Window>(reinterpret_cast<uintptr_t>(plugin().getEditorWindow()));
    }

    // The host's editor idle, `times` over, with an audio block after each (the MIDI goes out
    // from there).
    void idle(int times = 1) {
        for (int i = 0; i < times; ++i) {
            dispatch(vst::effEditIdle);
            processBlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // One audio block. With `keepLastCallOfBlock`, the MIDI of its last
    // audioMasterProcessEvents call is kept, as some hosts do, and the rest forgotten.
    void processBlock() {
        inBlock = true;
        effect->processReplacing(effect, nullptr, nullptr, 128);
        inBlock = false;
        std::lock_guard<std::mutex> lock(mutex);
        midi.insert(midi.end(), lastCallOfBlock.begin(), lastCallOfBlock.end());
        lastCallOfBlock.clear();
    }
    // Idles until `done` holds (the shared guard against a hang at most); answers whether it
    // did.
    bool idleUntil(const std::function<bool()>& done) {
        return test_wait::waitUntil([&] {
            idle();
            return done();
        });
    }

    Capture shot() {
        XSync(display, False);
        return capture(display, editorWindow(), kEditorWidth, kEditorHeight);
    }

    // A click at `at` (editor coordinates), handed on at the following idles.
    void click(int x, int y, unsigned button = 1) {
        hands.click(kParentX + x, kParentY + y, button);
        idle(3);
    }

    std::vector<std::string> takeMidi() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(midi);
        return taken;
    }

    static constexpr int kParentX = 40;
    static constexpr int kParentY = 30;
    ::Display* display = nullptr;
    ::Window parent = 0;
    vst::AEffect* effect = nullptr;
    Hands hands;
    std::mutex mutex;
    std::vector<std::string> midi;
    bool keepLastCallOfBlock = false;
    std::vector<std::string> lastCallOfBlock;
    std::atomic<bool> inBlock{false};

private:
    static intptr_t VSTCALL callback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr,
                                     float) {
        if (opcode == vst::audioMasterVersion) {
            return 2400;
        }
        if (opcode == vst::audioMasterProcessEvents && current) {
            std::lock_guard<std::mutex> lock(current->mutex);
            const bool keepLast = current->keepLastCallOfBlock && current->inBlock;
            if (keepLast) {
                current->lastCallOfBlock.clear();
            }
            block_midi::forEachEvent(ptr, [keepLast](const block_midi::Event& e) {
                (keepLast ? current->lastCallOfBlock : current->midi)
                    .push_back(block_midi::hexText(e.bytes, 3));
            });
            return 1;
        }
        return 0;
    }
    static inline EditorWindowTest* current = nullptr;
};

} // namespace x11_testing
