// The LV2 editor in a host of our own, without lilv or suil: the bundle's binary dlopened as
// a host loads it, the plug-in instantiated with every port connected, and the UI instantiated
// into a window of the test's on the test display, with instance-access and without, and with
// ui:touch or without. The test's thread is the host's UI thread; XTest clicks and drags the
// editor; the window's pixels are read back.
#include "WaitUntil.h"
#include "lv2/PortTable.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 554;
constexpr int kHeight = 250;
constexpr int kParentX = 40;
constexpr int kParentY = 30;
// The mouse's on/off switch (off by default) and the upper section of note 60.
constexpr int kMouseSwitchX = 540;
constexpr int kMouseSwitchY = 18;
constexpr int kPianoC3X = 244;
constexpr int kPianoC3Y = 200;
constexpr int kPianoE3X = 269; // the upper section of note 64
constexpr int kKeySX = 190;    // computer key S: its button, which selects it for learning
constexpr int kKeySY = 88;
constexpr int kSensitivityKnobX = 474; // the centre of the mouse sensitivity's knob
constexpr int kSensitivityKnobY = 64;
constexpr unsigned long kSwitchOff = 0x800000;
constexpr unsigned long kSwitchOn = 0xFF0000;

// Polls `condition` until it holds or `milliseconds` have passed (by default the shared guard
// against a hang, which measures nothing).
bool waitFor(const std::function<bool()>& condition,
             int milliseconds = static_cast<int>(test_wait::kHangGuard.count())) {
    return test_wait::waitUntil(condition, std::chrono::milliseconds(milliseconds),
                                std::chrono::milliseconds(2));
}

int entries(const char* directory) {
    int count = 0;
    if (DIR* dir = opendir(directory)) {
        while (readdir(dir)) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

// One connection for the whole program: Xvfb resets itself when its last client goes, and a
// connection made during the reset fails. A program that starts during one waits it out.
Display* testDisplay() {
    static Display* display = [] {
        Display* d = nullptr;
        waitFor([&] { return (d = XOpenDisplay(nullptr)) != nullptr; }, 2000);
        return d;
    }();
    return display;
}

// The binary's two descriptors; loaded once and kept, as desktop hosts keep plug-ins.
struct Binary {
    void* library = dlopen(ZABRIN_LV2_BUNDLE "/zabrin.so", RTLD_NOW | RTLD_LOCAL);
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    Binary() {
        if (library) {
            using PluginEntry = const LV2_Descriptor* (*)(uint32_t);
            using UiEntry = const LV2UI_Descriptor* (*)(uint32_t);
            plugin = reinterpret_cast<PluginEntry>(dlsym(library, "lv2_descriptor"))(0);
            ui = reinterpret_cast<UiEntry>(dlsym(library, "lv2ui_descriptor"))(0);
        }
    }
};
Binary& binary() {
    static Binary b;
    return b;
}

struct UridMap {
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) {
                         auto* self = static_cast<UridMap*>(h);
                         std::lock_guard<std::mutex> lock(self->mutex);
                         return self->ids.emplace(uri, self->ids.size() + 1).first->second;
                     }};
    LV2_Feature feature{LV2_URID__map, &map};
};

struct Write {
    uint32_t port;
    float value;
    bool operator==(const Write& o) const { return port == o.port && value == o.value; }
};
void PrintTo(const Write& w, std::ostream* out) {
    *out << "port " << w.port << " = " << w.value;
}

// What a host hears from one UI, in order: a written port by its symbol ("sensitivity"),
// and ui:touch's "grab sensitivity" and "release sensitivity".
struct Listener {
    explicit Listener(const std::vector<lv2::ControlPort>& controlPorts) : ports(controlPorts) {}
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string symbol(uint32_t port) const {
        return port >= 1 && port - 1 < ports.size() ? ports[port - 1].symbol
                                                    : "port " + std::to_string(port);
    }
    static void write(LV2UI_Controller controller, uint32_t port, uint32_t, uint32_t, const void*) {
        auto* self = static_cast<Listener*>(controller);
        self->heard.push_back(self->symbol(port));
    }
    static void touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        auto* self = static_cast<Listener*>(handle);
        self->heard.push_back((grabbed ? "grab " : "release ") + self->symbol(port));
    }

    const std::vector<lv2::ControlPort>& ports;
    std::vector<std::string> heard;
    LV2UI_Touch touchHost{this, &touch};
    LV2_Feature feature{LV2_UI__touch, &touchHost};
};
using Heard = std::vector<std::string>;

// What was heard but the mouse switch, which the drags below click to know they are over (it
// is written in port order at the same idle, or not at all where the host holds it already).
Heard knobOnly(Heard heard) {
    heard.erase(std::remove(heard.begin(), heard.end(), "mouse_on"), heard.end());
    return heard;
}

class UiHostTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        display = testDisplay();
        ASSERT_NE(display, nullptr) << "these tests need $DISPLAY (an Xvfb)";
        ASSERT_NE(binary().ui, nullptr) << dlerror();
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), kParentX, kParentY,
                                     kWidth, kHeight, 0, 0, 0x808080);
        XMapWindow(display, parent);
        XSync(display, False);
        parentFeature.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
        for (size_t i = 0; i < ports.size(); ++i) {
            controls[i + 1] = ports[i].defaultValue;
        }
        if (GetParam()) {
            makeInstance();
        }
    }
    void TearDown() override {
        closeUi();
        if (instance) {
            binary().plugin->deactivate(instance);
            binary().plugin->cleanup(instance);
        }
        if (display) {
            XDestroyWindow(display, parent);
            XSync(display, False);
        }
    }

    void makeInstance(bool firstRun = true) {
        const LV2_Feature* features[] = {&urids.feature, nullptr};
        instance =
            binary().plugin->instantiate(binary().plugin, 48000.0, ZABRIN_LV2_BUNDLE "/", features);
        ASSERT_NE(instance, nullptr);
        binary().plugin->connect_port(instance, 0, sequence);
        for (uint32_t p = 1; p < controls.size(); ++p) {
            binary().plugin->connect_port(instance, p, &controls[p]);
        }
        binary().plugin->activate(instance);
        if (firstRun) {
            run();
        }
    }

    // One block; the MIDI it sent ("90 3C 7F").
    std::vector<std::string> run() {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
        seq->atom.size = sizeof sequence - sizeof(LV2_Atom);
        binary().plugin->run(instance, 256);
        std::vector<std::string> midi;
        LV2_ATOM_SEQUENCE_FOREACH(seq, event) {
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
            char text[16];
            std::snprintf(text, sizeof text, "%02X %02X %02X", bytes[0], bytes[1], bytes[2]);
            midi.push_back(text);
        }
        return midi;
    }

    // The UI with the features a host gives; null if it refused.
    LV2UI_Handle openUi(const char* pluginUri = "urn:zabrin:plugin", bool withParent = true) {
        std::vector<const LV2_Feature*> features{&urids.feature, &resizeFeature};
        if (offerIdle) {
            features.push_back(&idleFeature);
        }
        if (withParent) {
            features.push_back(&parentFeature);
        }
        if (instance) {
            accessFeature.data = instance;
            features.push_back(&accessFeature);
        }
        if (offerTouch) {
            features.push_back(&host.feature);
        }
        features.push_back(nullptr);
        widget = nullptr;
        ui = binary().ui->instantiate(binary().ui, pluginUri, ZABRIN_LV2_BUNDLE "/", &writeTo, this,
                                      &widget, features.data());
        if (ui) {
            idleInterface = static_cast<const LV2UI_Idle_Interface*>(
                binary().ui->extension_data(LV2_UI__idleInterface));
        }
        return ui;
    }
    void closeUi() {
        if (ui) {
            binary().ui->cleanup(ui);
            ui = nullptr;
        }
    }

    void idle() {
        ASSERT_NE(idleInterface, nullptr);
        EXPECT_EQ(idleInterface->idle(ui), 0);
    }
    void portEvent(const std::string& symbol, float value) {
        binary().ui->port_event(ui, port(symbol), sizeof value, 0, &value);
    }
    uint32_t port(const std::string& symbol) const {
        for (size_t i = 0; i < ports.size(); ++i) {
            if (ports[i].symbol == symbol) {
                return static_cast<uint32_t>(i + 1);
            }
        }
        ADD_FAILURE() << "no port " << symbol;
        return 0;
    }

    unsigned long pixel(int x, int y, LV2UI_Widget window = nullptr) {
        XImage* image = XGetImage(display, reinterpret_cast<::Window>(window ? window : widget), x,
                                  y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return ~0ul;
        }
        const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }
    // Waits until the window thread has painted `colour` at (x, y), without the host's idle.
    bool shows(int x, int y, unsigned long colour) {
        return waitFor([&] { return pixel(x, y) == colour; });
    }
    // How many windows `window` holds; the last of them in `lastChild`.
    unsigned children(::Window window) {
        ::Window root = 0;
        ::Window above = 0;
        ::Window* list = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &above, &list, &count)) {
            return ~0u;
        }
        lastChild = count > 0 ? list[count - 1] : 0;
        XFree(list);
        return count;
    }
    void click(int x, int y) {
        XTestFakeMotionEvent(display, DefaultScreen(display), kParentX + x, kParentY + y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
    }
    // Drags the sensitivity knob of the editor whose parent is at `origin` from its centre up
    // and to the right onto the mouse switch (the knob turns to about 0.7), pausing for the
    // window thread's tracking loop at each step; `whileHeld` runs before the button goes up.
    // Then clicks the switch where the pointer is and waits until it has changed: the window
    // thread handles that click after the drag, so the drag is over (and the pointer never
    // left the drag's end, which the drag's last step may still read).
    void dragKnob(const std::function<void()>& whileHeld = {},
                  std::pair<int, int> origin = {kParentX, kParentY},
                  LV2UI_Widget window = nullptr) {
        XTestFakeMotionEvent(display, DefaultScreen(display), origin.first + kSensitivityKnobX,
                             origin.second + kSensitivityKnobY, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        XTestFakeMotionEvent(display, DefaultScreen(display), origin.first + kMouseSwitchX,
                             origin.second + kMouseSwitchY, 0);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (whileHeld) {
            whileHeld();
        }
        const unsigned long before = pixel(kMouseSwitchX, kMouseSwitchY, window);
        XTestFakeButtonEvent(display, 1, False, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
        EXPECT_TRUE(waitFor([&] { return pixel(kMouseSwitchX, kMouseSwitchY, window) != before; }))
            << "the click after the drag was not handled";
    }
    // Idles until the host has heard `what` from the UI.
    bool idleUntilHeard(const std::string& what) {
        return waitFor([&] {
            idle();
            return std::find(host.heard.begin(), host.heard.end(), what) != host.heard.end();
        });
    }

    std::vector<Write> takeWrites() {
        std::vector<Write> taken;
        taken.swap(writes);
        return taken;
    }

    static void writeTo(LV2UI_Controller controller, uint32_t port, uint32_t size,
                        uint32_t protocol, const void* buffer) {
        auto* self = static_cast<UiHostTest*>(controller);
        EXPECT_EQ(size, sizeof(float));
        EXPECT_EQ(protocol, 0u);
        self->writes.push_back({port, *static_cast<const float*>(buffer)});
        Listener::write(&self->host, port, size, protocol, buffer);
    }
    static int resizeTo(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<UiHostTest*>(handle)->resized = {width, height};
        return 0;
    }

    Display* display = nullptr;
    ::Window parent = 0;
    ::Window lastChild = 0;
    UridMap urids;
    const std::vector<lv2::ControlPort> ports = lv2::controlPorts();
    std::vector<float> controls = std::vector<float>(ports.size() + 1);
    alignas(8) uint8_t sequence[8192] = {};
    LV2_Handle instance = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::vector<Write> writes;
    bool offerTouch = false; // the host's ui:touch, for the next openUi
    bool offerIdle = true;   // the host's ui:idleInterface, for the next openUi
    Listener host{ports};
    std::pair<int, int> resized{0, 0};
    LV2UI_Resize resize{this, &resizeTo};
    LV2_Feature parentFeature{LV2_UI__parent, nullptr};
    LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize};
    LV2_Feature accessFeature{LV2_INSTANCE_ACCESS_URI, nullptr};
};

TEST_P(UiHostTest, PaintsIntoTheParentAndFollowsThePortsTheHostChanges) {
    ASSERT_NE(openUi(), nullptr);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(resized, std::make_pair(kWidth, kHeight));
    EXPECT_EQ(children(parent), 1u);
    EXPECT_EQ(lastChild, reinterpret_cast<::Window>(widget));

    EXPECT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff)) << std::hex << pixel(540, 18);
    portEvent("mouse_on", 1.0f);
    EXPECT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOn)) << std::hex << pixel(540, 18);
    idle();
    EXPECT_EQ(takeWrites(), std::vector<Write>{}) << "the host's own value is not written back";
}

TEST_P(UiHostTest, AClickWritesItsPortAtTheNextIdleAndWinsOverAStalePortEvent) {
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
    click(kMouseSwitchX, kMouseSwitchY);
    // The window thread handles the click with no idle from the host.
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOn));
    EXPECT_EQ(takeWrites(), std::vector<Write>{});
    portEvent("mouse_on", 0.0f); // sent before the host heard of the click
    idle();
    EXPECT_EQ(takeWrites(), (std::vector<Write>{{port("mouse_on"), 1.0f}}));
    EXPECT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOn));
    idle();
    EXPECT_EQ(takeWrites(), std::vector<Write>{}) << "written once";
    // Once the host holds it, its later changes show again.
    portEvent("mouse_on", 0.0f);
    EXPECT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
}

TEST_P(UiHostTest, ANoteLearnedFromThePianoIsWrittenToTheKeysPort) {
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
    ASSERT_EQ(controls[port("key_s_note")], 62.0f);
    click(kKeySX, kKeySY);
    idle();
    click(kPianoE3X, kPianoC3Y);
    // Learning gives the key its note without telling the host: the idle still writes it.
    std::vector<Write> all;
    EXPECT_TRUE(waitFor([&] {
        idle();
        for (const Write& w : takeWrites()) {
            all.push_back(w);
        }
        return std::find(all.begin(), all.end(), Write{port("key_s_note"), 64.0f}) != all.end();
    })) << ::testing::PrintToString(all);
}

// A knob's gesture reaches a host that offers ui:touch as grab, the value, release, in that
// order, whether the host idles while the knob is held or only after the whole drag; a host
// without ui:touch hears the values alone.
TEST_P(UiHostTest, AKnobDragReachesATouchHostAsGrabValueRelease) {
    struct Case {
        bool touch;
        bool idleWhileHeld;
        Heard whileHeld;
        Heard after;
    };
    const Case cases[] = {
        {true, false, {}, {"grab sensitivity", "sensitivity", "release sensitivity"}},
        {true, true, {"grab sensitivity", "sensitivity"}, {"release sensitivity"}},
        {false, true, {"sensitivity"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "touch " << c.touch << ", idle while held " << c.idleWhileHeld);
        closeUi();
        offerTouch = c.touch;
        ASSERT_NE(openUi(), nullptr);
        ASSERT_TRUE(waitFor([&] {
            const unsigned long p = pixel(kMouseSwitchX, kMouseSwitchY);
            return p == kSwitchOff || p == kSwitchOn;
        }));
        portEvent("sensitivity", 866.0f); // the host's value (a knob at a quarter), away from
                                          // where the drag ends
        idle();
        host.heard.clear();
        Heard whileHeld;
        dragKnob([&] {
            if (c.idleWhileHeld) {
                EXPECT_TRUE(idleUntilHeard("sensitivity"));
                whileHeld.swap(host.heard);
            }
        });
        idle();
        EXPECT_EQ(whileHeld, c.whileHeld);
        EXPECT_EQ(knobOnly(host.heard), c.after);
    }
}

// A UI cleaned up while its host was told that a control is held lets go of it first.
TEST_P(UiHostTest, CleanupLetsGoOfAHeldControl) {
    offerTouch = true;
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
    dragKnob([&] { EXPECT_TRUE(idleUntilHeard("sensitivity")); });
    closeUi(); // the release was not told at an idle
    EXPECT_EQ(knobOnly(host.heard),
              (Heard{"grab sensitivity", "sensitivity", "release sensitivity"}));
}

TEST_P(UiHostTest, CleanupLeavesNoThreadOrConnection) {
    // A first editor loads what stays loaded for the process (fonts).
    ASSERT_NE(openUi(), nullptr);
    closeUi();
    const int threads = entries("/proc/self/task");
    const int descriptors = entries("/proc/self/fd");
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(openUi(), nullptr);
        ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
        idle();
        closeUi();
        EXPECT_TRUE(waitFor([&] { return entries("/proc/self/task") == threads; }))
            << entries("/proc/self/task") << " threads, " << threads << " before";
        EXPECT_EQ(entries("/proc/self/fd"), descriptors);
        EXPECT_TRUE(waitFor([&] { return children(parent) == 0; }))
            << "the editor's window is still in the parent";
    }
}

TEST_P(UiHostTest, RefusesWithoutAParentOrForAnotherPlugin) {
    EXPECT_EQ(openUi("urn:zabrin:plugin", false), nullptr);
    EXPECT_EQ(openUi("urn:another:plugin"), nullptr);
    // A host that never idles the UI would never hear the user's changes.
    offerIdle = false;
    EXPECT_EQ(openUi(), nullptr);
    offerIdle = true;
    parentFeature.data = nullptr;
    EXPECT_EQ(openUi(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(InstanceAccess, UiHostTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return info.param ? "WithInstanceAccess" : "WithoutInstanceAccess";
                         });

// What only the instance's own editor does: the on-screen piano plays through the instance,
// and a port that run already applied is not echoed back to the host.
class UiInstanceTest : public UiHostTest {};

TEST_P(UiInstanceTest, PianoPlaysThroughTheInstanceAndAppliedPortsAreNotEchoed) {
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
    float& sensitivity = controls[port("sensitivity")];
    sensitivity = sensitivity > 1700.0f ? 866.0f : 2533.0f; // a knob at 1/4 or 3/4
    run();
    idle();
    EXPECT_EQ(takeWrites(), std::vector<Write>{});

    click(kPianoC3X, kPianoC3Y);
    std::vector<std::string> midi;
    EXPECT_TRUE(waitFor([&] {
        for (const std::string& m : run()) {
            midi.push_back(m);
        }
        return midi.size() >= 2;
    }));
    EXPECT_EQ(midi, (std::vector<std::string>{"90 3C 7F", "90 3C 00"}));
}

TEST_P(UiInstanceTest, AClickBeforeTheFirstRunReachesThePort) {
    binary().plugin->deactivate(instance);
    binary().plugin->cleanup(instance);
    makeInstance(false);
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
    click(kMouseSwitchX, kMouseSwitchY);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOn));
    idle();
    EXPECT_EQ(takeWrites(), (std::vector<Write>{{port("mouse_on"), 1.0f}}));
}

// Two UIs of one instance, each of a host with ui:touch: the editor is the second's, and only
// its host hears the gesture; both hear the values, since both follow the instance.
TEST_P(UiInstanceTest, OnlyTheUiHoldingTheEditorTellsItsHostOfAGesture) {
    offerTouch = true;
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));

    constexpr int kOtherX = kParentX;
    constexpr int kOtherY = kParentY + kHeight + 40;
    const ::Window otherParent = XCreateSimpleWindow(display, DefaultRootWindow(display), kOtherX,
                                                     kOtherY, kWidth, kHeight, 0, 0, 0x808080);
    XMapWindow(display, otherParent);
    XSync(display, False);
    Listener other(ports);
    LV2_Feature otherParentFeature{LV2_UI__parent,
                                   reinterpret_cast<void*>(static_cast<uintptr_t>(otherParent))};
    LV2_Feature access{LV2_INSTANCE_ACCESS_URI, instance};
    const LV2_Feature* features[] = {&urids.feature, &idleFeature,   &otherParentFeature,
                                     &access,        &other.feature, nullptr};
    LV2UI_Widget otherWidget = nullptr;
    LV2UI_Handle second =
        binary().ui->instantiate(binary().ui, "urn:zabrin:plugin", ZABRIN_LV2_BUNDLE "/",
                                 &Listener::write, &other, &otherWidget, features);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(
        waitFor([&] { return pixel(kMouseSwitchX, kMouseSwitchY, otherWidget) == kSwitchOff; }));
    idle();
    idleInterface->idle(second);
    host.heard.clear();

    dragKnob({}, {kOtherX, kOtherY}, otherWidget);
    idle();
    idleInterface->idle(second);
    EXPECT_EQ(knobOnly(other.heard),
              (Heard{"grab sensitivity", "sensitivity", "release sensitivity"}));
    EXPECT_EQ(knobOnly(host.heard), Heard{"sensitivity"});

    binary().ui->cleanup(second);
    XDestroyWindow(display, otherParent);
    XSync(display, False);
}

// Two UIs of one instance; the host cleans up the one that holds the editor while the user
// still holds its knob: the cleanup returns at once rather than waiting for the hand, its
// host hears the knob let go, and the other UI's host is not told of the gesture.
TEST_P(UiInstanceTest, CleanupDuringADragReturnsAtOnceAndLetsGo) {
    offerTouch = true;
    ASSERT_NE(openUi(), nullptr);
    ASSERT_TRUE(shows(kMouseSwitchX, kMouseSwitchY, kSwitchOff));
    constexpr int kOtherX = kParentX;
    constexpr int kOtherY = kParentY + kHeight + 40;
    const ::Window otherParent = XCreateSimpleWindow(display, DefaultRootWindow(display), kOtherX,
                                                     kOtherY, kWidth, kHeight, 0, 0, 0x808080);
    XMapWindow(display, otherParent);
    XSync(display, False);
    Listener other(ports);
    LV2_Feature otherParentFeature{LV2_UI__parent,
                                   reinterpret_cast<void*>(static_cast<uintptr_t>(otherParent))};
    LV2_Feature access{LV2_INSTANCE_ACCESS_URI, instance};
    const LV2_Feature* features[] = {&urids.feature, &idleFeature,   &otherParentFeature,
                                     &access,        &other.feature, nullptr};
    LV2UI_Widget otherWidget = nullptr;
    LV2UI_Handle second =
        binary().ui->instantiate(binary().ui, "urn:zabrin:plugin", ZABRIN_LV2_BUNDLE "/",
                                 &Listener::write, &other, &otherWidget, features);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(
        waitFor([&] { return pixel(kMouseSwitchX, kMouseSwitchY, otherWidget) == kSwitchOff; }));
    idle();
    idleInterface->idle(second);
    host.heard.clear();

    XTestFakeMotionEvent(display, DefaultScreen(display), kOtherX + kSensitivityKnobX,
                         kOtherY + kSensitivityKnobY, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    XTestFakeMotionEvent(display, DefaultScreen(display), kOtherX + kMouseSwitchX,
                         kOtherY + kMouseSwitchY, 0);
    XSync(display, False);
    EXPECT_TRUE(waitFor([&] {
        idleInterface->idle(second);
        return std::find(other.heard.begin(), other.heard.end(), "grab sensitivity") !=
               other.heard.end();
    })) << "the drag did not begin";

    // The host's UI thread for this call: a thread of the test's, so that a cleanup that waits
    // for the hand is let go of after five seconds and the test goes on to fail. A prompt one
    // takes milliseconds (printed); the cap leaves room for a sanitizer build on a loaded
    // machine.
    std::atomic<bool> cleaned{false};
    const auto start = std::chrono::steady_clock::now();
    double cleanupMs = 0.0;
    std::thread uiThread([&] {
        binary().ui->cleanup(second);
        cleanupMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        cleaned = true;
    });
    const bool prompt = waitFor([&] { return cleaned.load(); }, 5000);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    uiThread.join();
    std::printf("cleanup during a drag: %.1f ms\n", cleanupMs);
    EXPECT_TRUE(prompt) << "cleanup waited for the held button: " << cleanupMs << " ms";
    const Heard heard = knobOnly(other.heard);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "grab sensitivity");
    EXPECT_EQ(heard.back(), "release sensitivity");
    idle();
    EXPECT_EQ(std::count(host.heard.begin(), host.heard.end(), "grab sensitivity"), 0);
    XDestroyWindow(display, otherParent);
    XSync(display, False);
}

INSTANTIATE_TEST_SUITE_P(InstanceAccess, UiInstanceTest, ::testing::Values(true));

} // namespace

// Fontconfig keeps its caches to the end of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
