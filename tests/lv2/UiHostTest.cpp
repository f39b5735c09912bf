// The LV2 editor in a host of our own, without lilv or suil: the bundle's binary dlopened as
// a host loads it, the plug-in instantiated with every port connected, and the UI instantiated
// into a window of the test's on the test display, with instance-access and without. The
// test's thread is the host's UI thread; XTest clicks the editor; the window's pixels are
// read back.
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
constexpr unsigned long kSwitchOff = 0x800000;
constexpr unsigned long kSwitchOn = 0xFF0000;

bool waitFor(const std::function<bool()>& condition, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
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
        std::vector<const LV2_Feature*> features{&urids.feature, &idleFeature, &resizeFeature};
        if (withParent) {
            features.push_back(&parentFeature);
        }
        if (instance) {
            accessFeature.data = instance;
            features.push_back(&accessFeature);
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

    unsigned long pixel(int x, int y) {
        XImage* image =
            XGetImage(display, reinterpret_cast<::Window>(widget), x, y, 1, 1, AllPlanes, ZPixmap);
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
    sensitivity = sensitivity > 0.5f ? 0.25f : 0.75f;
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

INSTANTIATE_TEST_SUITE_P(InstanceAccess, UiInstanceTest, ::testing::Values(true));

} // namespace

// Fontconfig keeps its caches to the end of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
