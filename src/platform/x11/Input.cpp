// Key state from the key watch, by the virtual-key codes the rest of the code names keys
// with; the screen and the pointer mapping as the watch published them; the cursor from the
// key watch's connection (the mouse poll asks for it, with or without an editor open); the
// buttons that controls track from the editor's own events.
#include "platform/Input.h"

#include "platform/x11/EditorWindows.h"
#include "platform/x11/KeyWatch.h"
#include "platform/x11/Published.h"

#include <atomic>

namespace platform {

namespace {

// X keycodes are the kernel's (evdev) key codes plus 8.
constexpr int kEvdevOffset = 8;

// The physical key of each virtual-key code the code base reads, as its evdev code. A code
// names a key's place (the US layout's code for it), so the table is fixed; the modifiers
// without a side read either of their two keys.
struct KeyRow {
    uint8_t virtualKey;
    uint8_t evdev;
    uint8_t otherEvdev; // 0 for none
};

// clang-format off
constexpr KeyRow kKeys[] = {
    {0x08, 14, 0},   // back space
    {0x09, 15, 0},   // tab
    {0x0D, 28, 0},   // enter
    {0x10, 42, 54},  // shift, either
    {0x11, 29, 97},  // control, either
    {0x12, 56, 100}, // alt, either
    {0x14, 58, 0},   // caps lock
    {0x1B, 1, 0},    // escape
    {0x20, 57, 0},   // space
    {0x25, 105, 0},  // left
    {0x26, 103, 0},  // up
    {0x27, 106, 0},  // right
    {0x28, 108, 0},  // down
    {0x30, 11, 0}, {0x31, 2, 0}, {0x32, 3, 0}, {0x33, 4, 0}, {0x34, 5, 0},
    {0x35, 6, 0},  {0x36, 7, 0}, {0x37, 8, 0}, {0x38, 9, 0}, {0x39, 10, 0},
    {'A', 30, 0}, {'B', 48, 0}, {'C', 46, 0}, {'D', 32, 0}, {'E', 18, 0}, {'F', 33, 0},
    {'G', 34, 0}, {'H', 35, 0}, {'I', 23, 0}, {'J', 36, 0}, {'K', 37, 0}, {'L', 38, 0},
    {'M', 50, 0}, {'N', 49, 0}, {'O', 24, 0}, {'P', 25, 0}, {'Q', 16, 0}, {'R', 19, 0},
    {'S', 31, 0}, {'T', 20, 0}, {'U', 22, 0}, {'V', 47, 0}, {'W', 17, 0}, {'X', 45, 0},
    {'Y', 21, 0}, {'Z', 44, 0},
    {0xA0, 42, 0},   // left shift
    {0xA1, 54, 0},   // right shift
    {0xA2, 29, 0},   // left control
    {0xA3, 97, 0},   // right control
    {0xA4, 56, 0},   // left alt
    {0xA5, 100, 0},  // right alt
    {0xBA, 39, 0},   // ; :
    {0xBB, 13, 0},   // = +
    {0xBC, 51, 0},   // , <
    {0xBD, 12, 0},   // - _
    {0xBE, 52, 0},   // . >
    {0xBF, 53, 0},   // / ?
    {0xC0, 41, 0},   // ` ~
    {0xDB, 26, 0},   // [ {
    {0xDC, 43, 0},   // \ |
    {0xDD, 27, 0},   // ] }
    {0xDE, 40, 0},   // ' "
    {0xE2, 86, 0},   // the extra key beside the left shift on ISO keyboards
};
// clang-format on

struct Keycodes {
    uint8_t first = 0;
    uint8_t second = 0;
};

// The table turned around once, at compile time: the audio thread indexes it.
struct KeycodeTable {
    Keycodes byVirtualKey[256] = {};
    // The code of each keycode's own place, with its side for a modifier (the watch's
    // stamped changes name keys so).
    uint8_t byKeycode[256] = {};
    constexpr KeycodeTable() {
        for (const KeyRow& row : kKeys) {
            byVirtualKey[row.virtualKey].first = static_cast<uint8_t>(row.evdev + kEvdevOffset);
            if (row.otherEvdev != 0) {
                byVirtualKey[row.virtualKey].second =
                    static_cast<uint8_t>(row.otherEvdev + kEvdevOffset);
            } else {
                byKeycode[row.evdev + kEvdevOffset] = row.virtualKey;
            }
        }
    }
};
constexpr KeycodeTable kKeycodes;

// X buttons: 1 left, 2 middle, 3 right.
constexpr int kXLeft = 1;
constexpr int kXMiddle = 2;
constexpr int kXRight = 3;

// Until a watch has connected (or without a display): a common screen, buttons as made.
std::atomic<int> publishedWidth{1024};
std::atomic<int> publishedHeight{768};
std::atomic<bool> publishedSwap{false};

} // namespace

InputWatch::InputWatch() {
    x11::startKeyWatch();
}

InputWatch::~InputWatch() {
    x11::stopKeyWatch();
}

int16_t keyState(int virtualKey) {
    switch (virtualKey) {
    case kVkLeftButton:
        return x11::buttonState(kXLeft);
    case kVkRightButton:
        return x11::buttonState(kXRight);
    case kVkMiddleButton:
        return x11::buttonState(kXMiddle);
    default:
        break;
    }
    if (virtualKey < 0 || virtualKey > 255) {
        return 0;
    }
    const Keycodes codes = kKeycodes.byVirtualKey[virtualKey];
    if (codes.first == 0) {
        return 0;
    }
    int16_t state = x11::keycodeState(codes.first);
    if (codes.second != 0) {
        state = static_cast<int16_t>(state | x11::keycodeState(codes.second));
    }
    return state;
}

int16_t trackedButtonState(int virtualKey) {
    // The physical button of the code, as the editor's events name it (logically).
    int logical = 0;
    const bool swapped = mouseButtonsSwapped();
    switch (virtualKey) {
    case kVkLeftButton:
        logical = swapped ? kXRight : kXLeft;
        break;
    case kVkRightButton:
        logical = swapped ? kXLeft : kXRight;
        break;
    case kVkMiddleButton:
        logical = kXMiddle;
        break;
    default:
        return keyState(virtualKey);
    }
    return x11::buttonHeld(logical) ? static_cast<int16_t>(0x8000) : 0;
}

Point cursorPosition() {
    // The key watch's connection, which lives from the first instance to the last: the mouse
    // poll runs whether or not an editor (and with it the editor's connection) is open.
    int x = 0;
    int y = 0;
    if (!x11::watchedPointer(x, y)) {
        return {}; // no display, or on another screen
    }
    return Point{x, y};
}

int screenWidth() {
    return publishedWidth.load(std::memory_order_relaxed);
}

int screenHeight() {
    return publishedHeight.load(std::memory_order_relaxed);
}

bool mouseButtonsSwapped() {
    return publishedSwap.load(std::memory_order_relaxed);
}

} // namespace platform

namespace x11 {

int virtualKeyOfKeycode(int keycode) {
    return keycode >= 0 && keycode < 256 ? platform::kKeycodes.byKeycode[keycode] : 0;
}

int virtualKeyOfButton(int button) {
    switch (button) {
    case platform::kXLeft:
        return platform::kVkLeftButton;
    case platform::kXMiddle:
        return platform::kVkMiddleButton;
    case platform::kXRight:
        return platform::kVkRightButton;
    default:
        return 0;
    }
}

void publishPointerMapping(const unsigned char* mapping, int size) {
    // The primary (logical first) button is the physical right one when the mapping sends
    // physical button 1 to logical button 3.
    platform::publishedSwap.store(size >= platform::kXRight &&
                                      mapping[platform::kXLeft - 1] == platform::kXRight,
                                  std::memory_order_relaxed);
}

void publishScreen(const xcb_screen_t& screen) {
    platform::publishedWidth.store(screen.width_in_pixels, std::memory_order_relaxed);
    platform::publishedHeight.store(screen.height_in_pixels, std::memory_order_relaxed);
}

} // namespace x11
