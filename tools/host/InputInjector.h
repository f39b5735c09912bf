// Keys and mouse buttons pressed, and the pointer moved, the way a person would: SendInput
// and SetCursorPos, so that the system's key state (which the plug-in polls) follows. Every
// key and button pressed through an injector is released when it goes away, so that no key
// is left down on the desktop for the next program.
//
// Threads: any; a click's release may come from a second thread while the first is inside
// the window's mouse handling.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>

namespace host {

enum class MouseButton { kPrimary, kSecondary };

class InputInjector {
public:
    InputInjector();
    ~InputInjector();
    InputInjector(const InputInjector&) = delete;
    InputInjector& operator=(const InputInjector&) = delete;

    // Each answers whether the system took the input.
    bool keyDown(int virtualKey);
    bool keyUp(int virtualKey);
    bool tap(int virtualKey); // down, then up
    // The logical buttons: with swapped buttons the primary one is the physical right.
    bool buttonDown(MouseButton button);
    bool buttonUp(MouseButton button);
    bool moveCursor(int x, int y);

    void releaseAll();

private:
    bool sendKey(int virtualKey, bool down);
    bool sendButton(MouseButton button, bool down);

    std::mutex mutex; // guards the two sets
    std::set<int> heldKeys;
    std::set<MouseButton> heldButtons;
};

} // namespace host
