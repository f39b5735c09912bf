// The editor on X11: opened in a host's window through the AEffect record, painted with the
// artwork, texts and knobs, played with XTest clicks handled at the host's idles, its axis
// menus popped up and answered by mouse and keys, and repainted after another thread asks.
#include "EditorWindowFixture.h"
#include "core/ParamIndex.h"
#include "editor/PerformerEditor.h"
#include "kit/Frame.h"
#include "kit/Knob.h"
#include "platform/BmpFile.h"
#include "platform/Window.h"
#include "resources/EmbeddedBitmaps.h"

#include <X11/keysym.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace x11_testing;

namespace {

platform::DecodedBitmap artwork(int id) {
    const resources::Blob blob = resources::bitmapResource(id);
    return platform::decodeBmp(blob.data, blob.size);
}

platform::Colour artworkPixel(const platform::DecodedBitmap& bmp, int x, int y) {
    return bmp.pixels[static_cast<size_t>(y) * bmp.width + x];
}

void writePpm(const Capture& c, const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << c.width << " " << c.height << "\n255\n";
    for (const platform::Colour& p : c.pixels) {
        out.put(static_cast<char>(p.red))
            .put(static_cast<char>(p.green))
            .put(static_cast<char>(p.blue));
    }
}

bool same(const Capture& a, const Capture& b, int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return false;
            }
        }
    }
    return true;
}

platform::Colour operator&(platform::Colour a, platform::Colour b) {
    return {static_cast<uint8_t>(a.red & b.red), static_cast<uint8_t>(a.green & b.green),
            static_cast<uint8_t>(a.blue & b.blue)};
}

constexpr int kPianoC3X = 244; // the upper section of note 60
constexpr int kPianoC3Y = 200;
constexpr int kMouseSwitchX = 540;
constexpr int kMouseSwitchY = 18;
constexpr int kLeftYMenuX = 535;
constexpr int kLeftYMenuY = 33;
constexpr int kSensitivityKnobX = 470;
constexpr int kSensitivityKnobY = 63;

} // namespace

// Fontconfig keeps its caches to the end of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

class EditorPaintTest : public EditorWindowTest {
protected:
    kit::Frame& frame() { return *edition().performerEditor()->getFrame(); }
};

TEST_F(EditorPaintTest, ArtworkKnobsAndTextsReachTheWindow) {
    ASSERT_NE(open(), 0u);
    idle(3);
    const Capture painted = shot();
    ASSERT_EQ(painted.width, kEditorWidth);

    // The pixels that no control covers are the background artwork's, but for a few that
    // texts and the piano's edges draw beyond their controls.
    const platform::DecodedBitmap background = artwork(editor::kBackgroundResource);
    ASSERT_EQ(background.width, kEditorWidth);
    std::vector<bool> covered(static_cast<size_t>(kEditorWidth) * kEditorHeight);
    for (int i = 0; i < frame().controlCount(); ++i) {
        const kit::Rect r = frame().controlAt(i)->getSize();
        for (int y = std::max(0, r.top); y < std::min(kEditorHeight, r.bottom); ++y) {
            for (int x = std::max(0, r.left); x < std::min(kEditorWidth, r.right); ++x) {
                covered[static_cast<size_t>(y) * kEditorWidth + x] = true;
            }
        }
    }
    int uncovered = 0;
    int wrong = 0;
    for (int y = 0; y < kEditorHeight; ++y) {
        for (int x = 0; x < kEditorWidth; ++x) {
            if (!covered[static_cast<size_t>(y) * kEditorWidth + x]) {
                ++uncovered;
                wrong += painted.at(x, y) != artworkPixel(background, x, y);
            }
        }
    }
    EXPECT_GT(uncovered, 10000);
    EXPECT_LT(wrong * 100, uncovered);

    // The guide's texts are drawn in their colour: the cores of the letters carry it whole.
    int guideInk = 0;
    for (int y = 0; y < 170; ++y) {
        for (int x = 0; x < 100; ++x) {
            guideInk += painted.at(x, y) == platform::Colour{122, 122, 122};
        }
    }
    EXPECT_GT(guideInk, 100);

    // A knob's handle is its 5 x 5 dot ANDed onto the face, and moves with the value.
    kit::Control* knob = frame().findControl({kSensitivityKnobX, kSensitivityKnobY});
    ASSERT_NE(dynamic_cast<kit::Knob*>(knob), nullptr);
    const kit::Rect k = knob->getSize();
    effect->setParameter(effect, knob->getTag(), 0.0f);
    idle(2);
    const Capture low = shot();
    effect->setParameter(effect, knob->getTag(), 1.0f);
    idle(2);
    const Capture high = shot();
    EXPECT_TRUE(same(low, high, 0, 0, kEditorWidth, k.top));
    EXPECT_TRUE(same(low, high, 0, k.bottom, kEditorWidth, kEditorHeight));
    const platform::DecodedBitmap handle = artwork(editor::kKnobHandleResource);
    ASSERT_EQ(handle.width, 5);
    int handles = 0;
    for (int y = k.top; y + 5 <= k.bottom; ++y) {
        for (int x = k.left; x + 5 <= k.right; ++x) {
            bool anded = true;
            bool changed = false;
            for (int dy = 0; dy < 5 && anded; ++dy) {
                for (int dx = 0; dx < 5 && anded; ++dx) {
                    const platform::Colour face = low.at(x + dx, y + dy);
                    anded = high.at(x + dx, y + dy) == (face & artworkPixel(handle, dx, dy));
                    changed = changed || high.at(x + dx, y + dy) != face;
                }
            }
            handles += anded && changed;
        }
    }
    EXPECT_EQ(handles, 1);
}

TEST_F(EditorPaintTest, RepaintsWhatTheServerAndOtherThreadsAsk) {
    const ::Window window = open();
    ASSERT_NE(window, 0u);
    idle(3);
    const Capture painted = shot();
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0x000000);
    auto blacken = [&] {
        XFillRectangle(display, window, gc, 0, 0, kEditorWidth, kEditorHeight);
        XSync(display, False);
    };

    // Both without the host's idle: the editor's own thread repaints.
    const auto repaintedWithoutIdle = [&](Capture& now, int left, int top, int right, int bottom) {
        return test_wait::waitUntil(
            [&] {
                now = shot();
                return same(now, painted, left, top, right, bottom);
            },
            test_wait::kHangGuard, std::chrono::milliseconds(5));
    };
    // Another thread (a host switching programs) marks the window.
    blacken();
    std::thread other([handle = plugin().getEditorWindow()] {
        platform::invalidateRect(handle, {100, 50, 300, 150}, true);
    });
    other.join();
    Capture now = shot();
    EXPECT_TRUE(repaintedWithoutIdle(now, 100, 50, 300, 150));
    EXPECT_EQ(now.at(50, 25), (platform::Colour{0, 0, 0})); // only what was asked

    // The server's Expose.
    blacken();
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
    EXPECT_TRUE(repaintedWithoutIdle(now, 0, 0, kEditorWidth, kEditorHeight));
    XFreeGC(display, gc);
}

TEST_F(EditorPaintTest, HostWindowDestroyedBeforeTheEditorCloses) {
    ASSERT_NE(open(), 0u);
    idle(3);
    // Some hosts destroy their window, and the editor's with it, before effEditClose; the
    // editor then has changes to draw. Requests to the dead window would be X errors, which
    // end the process under Xlib's default handler.
    XDestroyWindow(display, parent);
    XSync(display, False);
    parent = 0;
    kit::Control* knob = frame().findControl({kSensitivityKnobX, kSensitivityKnobY});
    ASSERT_NE(knob, nullptr);
    effect->setParameter(effect, knob->getTag(), 0.25f);
    idle(3);
    effect->setParameter(effect, knob->getTag(), 0.75f);
    idle(3);
    dispatch(vst::effEditClose);
    EXPECT_EQ(plugin().getEditorWindow(), nullptr);
}

// A toolkit's error handler, as hosts install one for the whole process: it hears of every
// X error that no one catches, whichever connection it came from.
std::atomic<int> hostHeardErrors{0};
int hostErrorHandler(::Display*, XErrorEvent*) {
    hostHeardErrors.fetch_add(1);
    return 0;
}

TEST_F(EditorPaintTest, HostWindowDestroyedWithoutWaitingLeavesNoErrorToTheHost) {
    // A host that destroys its window and goes on at once (a flush, no round trip): the
    // editor's next requests may reach the server after its window went, before the editor
    // has read of it. Their errors are the editor's to take, not the host's handler's.
    const auto previous = XSetErrorHandler(hostErrorHandler);
    hostHeardErrors.store(0);
    kit::Control* knob = nullptr;
    for (int round = 0; round < 10; ++round) {
        ASSERT_NE(open(), 0u);
        idle(2);
        knob = frame().findControl({kSensitivityKnobX, kSensitivityKnobY});
        ASSERT_NE(knob, nullptr);
        effect->setParameter(effect, knob->getTag(), round % 2 ? 0.25f : 0.75f);
        XDestroyWindow(display, parent);
        XFlush(display);
        dispatch(vst::effEditIdle);
        effect->setParameter(effect, knob->getTag(), round % 2 ? 0.75f : 0.25f);
        dispatch(vst::effEditIdle);
        dispatch(vst::effEditClose);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), kParentX, kParentY,
                                     kEditorWidth + 20, kEditorHeight + 20, 0, 0, 0x808080);
        XMapWindow(display, parent);
        XSync(display, False);
    }
    // The editor's connection is read once more, where late errors would surface.
    ASSERT_NE(open(), 0u);
    idle(2);
    XSync(display, False);
    XSetErrorHandler(previous);
    EXPECT_EQ(hostHeardErrors.load(), 0);
}

class EditorClickTest : public EditorWindowTest {};

TEST_F(EditorClickTest, PianoKeyPlaysAndSwitchToggles) {
    ASSERT_NE(open(), 0u);
    idle(3);
    takeMidi();
    click(kPianoC3X, kPianoC3Y);
    idleUntil([&] { return midi.size() >= 2; });
    EXPECT_EQ(takeMidi(), (std::vector<std::string>{"90 3C 7F", "90 3C 00"}));

    const Capture before = shot();
    ASSERT_EQ(parameter(core::kParamMouseOn), 0.0f);
    click(kMouseSwitchX, kMouseSwitchY);
    EXPECT_EQ(parameter(core::kParamMouseOn), 1.0f);
    idle(2);
    EXPECT_FALSE(same(before, shot(), kMouseSwitchX - 4, kMouseSwitchY - 4, kMouseSwitchX + 4,
                      kMouseSwitchY + 4));
    click(kMouseSwitchX, kMouseSwitchY);
    EXPECT_EQ(parameter(core::kParamMouseOn), 0.0f);
}

TEST_F(EditorClickTest, LeftHandedMousePlaysWithItsRightButton) {
    ASSERT_NE(open(), 0u);
    idle(3);
    takeMidi();
    unsigned char map[16] = {};
    const int buttons = XGetPointerMapping(display, map, sizeof map);
    ASSERT_GE(buttons, 3);
    unsigned char swapped[16];
    std::copy(map, map + buttons, swapped);
    std::swap(swapped[0], swapped[2]);
    ASSERT_EQ(XSetPointerMapping(display, swapped, buttons), MappingSuccess);
    XSync(display, False);
    click(kPianoC3X, kPianoC3Y, 3); // the physical right button: the primary one now
    idleUntil([&] { return midi.size() >= 2; });
    const std::vector<std::string> played = takeMidi();
    click(kMouseSwitchX, kMouseSwitchY, 1); // the physical left: secondary, no switch
    const float mouseOn = parameter(core::kParamMouseOn);
    ASSERT_EQ(XSetPointerMapping(display, map, buttons), MappingSuccess);
    XSync(display, False);
    EXPECT_EQ(played, (std::vector<std::string>{"90 3C 7F", "90 3C 00"}));
    EXPECT_EQ(mouseOn, 0.0f);
}

TEST_F(EditorClickTest, WheelTurnsAKnobAndGoesToTheHostElsewhere) {
    ASSERT_NE(open(), 0u);
    idle(3);
    kit::Control* knob = edition().performerEditor()->getFrame()->findControl(
        {kSensitivityKnobX, kSensitivityKnobY});
    ASSERT_NE(knob, nullptr);
    const float before = parameter(knob->getTag());
    click(kSensitivityKnobX, kSensitivityKnobY, 4); // away from the user
    EXPECT_GT(parameter(knob->getTag()), before);

    XSelectInput(display, parent, StructureNotifyMask | ButtonPressMask);
    XSync(display, False);
    click(kPianoC3X, kPianoC3Y, 5);
    bool forwarded = false;
    while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        forwarded = forwarded || (e.type == ButtonPress && e.xbutton.button == 5 &&
                                  e.xbutton.x == kPianoC3X && e.xbutton.y == kPianoC3Y);
    }
    EXPECT_TRUE(forwarded);
}

// The axis menu under the left button's y axis: the popup holds the interface thread (the
// test's) while it is up, so the user's hands work from another thread.
class EditorMenuTest : public EditorWindowTest {
protected:
    struct Popup {
        ::Window window = 0;
        XWindowAttributes geometry{};
        Capture pixels;
    };

    // Opens the menu by a click and runs `user` on another thread once it is up; answers
    // what that thread saw of the popup.
    Popup withMenu(const std::function<void(Hands&, const Popup&)>& user) {
        Popup seen;
        std::atomic<bool> done{false};
        std::thread hand([&] {
            Hands own;
            own.click(kParentX + kLeftYMenuX, kParentY + kLeftYMenuY);
            seen.window = own.waitForPopup(test_wait::kHangGuard.count(), &seen.geometry);
            if (seen.window) {
                seen.pixels =
                    capture(own.display, seen.window, seen.geometry.width, seen.geometry.height);
                user(own, seen);
            }
            done = true;
        });
        while (!done) {
            idle(); // the click opens the menu from in here and stays until it is answered
        }
        hand.join();
        idle(2);
        return seen;
    }

    static constexpr int kBorder = 3;
    static constexpr int kEntryHeight = 17;
};

TEST_F(EditorMenuTest, EntryChosenByClickOrKeysOrNoneByEscapeOrAClickOutside) {
    ASSERT_NE(open(), 0u);
    idle(3);
    const float first = parameter(core::kParamLeftY);

    // A click on the third entry. Pointing at it first highlights it.
    Capture lit;
    const Popup popup = withMenu([&](Hands& own, const Popup& p) {
        const int x = p.geometry.x + p.geometry.width / 2;
        const int y = p.geometry.y + kBorder + 2 * kEntryHeight + kEntryHeight / 2;
        own.moveTo(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        lit = capture(own.display, p.window, p.geometry.width, p.geometry.height);
        own.click(x, y);
    });
    ASSERT_NE(popup.window, 0u);
    EXPECT_TRUE(popup.geometry.override_redirect);
    EXPECT_EQ(parameter(core::kParamLeftY), 2.0f);
    ASSERT_EQ(lit.width, popup.geometry.width);
    const int litRow = kBorder + 2 * kEntryHeight + 1;
    EXPECT_EQ(lit.at(kBorder + 1, litRow), (platform::Colour{10, 36, 106}));
    EXPECT_NE(popup.pixels.at(kBorder + 1, litRow), (platform::Colour{10, 36, 106}));

    // Keys: the first Down highlights the first entry.
    withMenu([](Hands& own, const Popup&) {
        own.key(XK_Down);
        own.key(XK_Down);
        own.key(XK_Return);
    });
    EXPECT_EQ(parameter(core::kParamLeftY), 1.0f);

    // Escape, and a click outside, answer nothing; the menu goes.
    withMenu([](Hands& own, const Popup&) {
        own.key(XK_Down);
        own.key(XK_Escape);
    });
    EXPECT_EQ(parameter(core::kParamLeftY), 1.0f);
    withMenu([](Hands& own, const Popup& p) {
        own.click(p.geometry.x + p.geometry.width + 50, p.geometry.y + p.geometry.height + 50);
    });
    EXPECT_EQ(parameter(core::kParamLeftY), 1.0f);
    XWindowAttributes none{};
    EXPECT_EQ(hands.waitForPopup(0, &none), 0u);
    (void)first;
}

// Not a check: with $ZABRIN_EDITOR_PICTURE naming a file, the editor as the window shows it
// is written there as a PPM picture (scripts/screenshot-linux.sh makes the README's).
TEST_F(EditorPaintTest, Picture) {
    const char* path = std::getenv("ZABRIN_EDITOR_PICTURE");
    if (!path) {
        GTEST_SKIP() << "set ZABRIN_EDITOR_PICTURE to write the picture";
    }
    ASSERT_NE(open(), 0u);
    idle(3);
    writePpm(shot(), path);
}

TEST_F(EditorMenuTest, MenuWhosePointerGrabIsRefusedAnswersAtOnce) {
    ASSERT_NE(open(), 0u);
    idle(3);
    // Another client (the host's own menu, say) holds the pointer.
    ASSERT_EQ(XGrabPointer(display, parent, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                           None, None, CurrentTime),
              GrabSuccess);
    XSync(display, False);
    const char* const entries[] = {"one", "two"};
    // A menu that waited for the grab would wait until the grab goes, which is after the
    // call; the cap guards against a wait of its own.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(edition().performerEditor()->getFrame()->popupMenu({10, 10}, entries, 2, 0), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, test_wait::kHangGuard);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    XWindowAttributes none{};
    EXPECT_EQ(hands.waitForPopup(0, &none), 0u);
}

// The kit's tracking loops follow the held button through the key watch's state and the
// pointer through the window: the host's idle that handles the press stays in the loop until
// the release, while the host's audio thread goes on.
class EditorTrackingTest : public EditorWindowTest {
protected:
    // Runs `user` on another thread while this one idles as a host's interface thread and a
    // third one runs audio blocks.
    void withHands(const std::function<void(Hands&)>& user) {
        std::atomic<bool> done{false};
        std::thread audio([&] {
            while (!done) {
                effect->processReplacing(effect, nullptr, nullptr, 128);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        std::thread hand([&] {
            Hands own;
            user(own);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            done = true;
        });
        while (!done) {
            dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        hand.join();
        audio.join();
    }
};

TEST_F(EditorTrackingTest, HeldPianoKeySoundsUntilReleasedAndAKnobFollowsTheDrag) {
    ASSERT_NE(open(), 0u);
    idle(3);
    takeMidi();
    std::vector<std::string> whileHeld;
    withHands([&](Hands& own) {
        own.moveTo(kParentX + kPianoC3X, kParentY + kPianoC3Y);
        XTestFakeButtonEvent(own.display, 1, True, 0);
        XSync(own.display, False);
        // The note once it sounds, and nothing more while the key stays held a while after.
        test_wait::waitUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !midi.empty();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        {
            std::lock_guard<std::mutex> lock(mutex);
            whileHeld = midi;
        }
        XTestFakeButtonEvent(own.display, 1, False, 0);
        XSync(own.display, False);
        test_wait::waitUntil([&] { // the release's Note Off, delivered by an audio block
            std::lock_guard<std::mutex> lock(mutex);
            return midi.size() > whileHeld.size();
        });
    });
    EXPECT_EQ(whileHeld, std::vector<std::string>{"90 3C 7F"});
    EXPECT_EQ(takeMidi(), (std::vector<std::string>{"90 3C 7F", "90 3C 00"}));

    kit::Control* knob = edition().performerEditor()->getFrame()->findControl(
        {kSensitivityKnobX, kSensitivityKnobY});
    ASSERT_NE(knob, nullptr);
    effect->setParameter(effect, knob->getTag(), 0.0f);
    const kit::Rect k = knob->getSize();
    const int centreX = kParentX + (k.left + k.right) / 2;
    const int centreY = kParentY + (k.top + k.bottom) / 2;
    float duringDrag = -1.0f;
    withHands([&](Hands& own) {
        own.moveTo(centreX, centreY);
        XTestFakeButtonEvent(own.display, 1, True, 0);
        XSync(own.display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        own.moveTo(centreX + 30, centreY - 30); // up and to the right: past half way
        test_wait::waitUntil([&] { return parameter(knob->getTag()) > 0.5f; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the knob stays there
        duringDrag = parameter(knob->getTag());
        XTestFakeButtonEvent(own.display, 1, False, 0);
        XSync(own.display, False);
    });
    EXPECT_GT(duringDrag, 0.5f);
    EXPECT_LT(duringDrag, 1.0f);
    EXPECT_EQ(parameter(knob->getTag()), duringDrag);
}
