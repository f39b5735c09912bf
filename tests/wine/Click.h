// A real click into a window of the test: the pointer is moved with SetCursorPos and the
// button pressed with SendInput; a second thread runs `whileHeld` and then lets go, while
// this thread dispatches its messages, because an editor tracks the button inside the
// dispatch of the button-down. Returns once the button is up and what followed is dispatched.
//
// Threads: the thread that owns the window clicked.
#pragma once

#include "InputInjector.h"

#include <windows.h>

#include <functional>

namespace wine_test {

void click(host::InputInjector& input, POINT screen,
           host::MouseButton button = host::MouseButton::kPrimary,
           const std::function<void()>& whileHeld = {});

} // namespace wine_test
