// Test controls of the headless keyboard layouts: three built-in layouts written from the
// system's tables for US English, German (QWERTZ) and French (AZERTY), room for a layout of
// a test's own, and the choice of the layout in force (US after `resetKeyboardLayouts`).
//
// Threads: the test's thread, which stands for the host's user-interface thread.
#pragma once

#include "platform/KeyboardLayout.h"

#include <vector>

namespace headless {

// One key of a layout: where it is, the code it reports and what it types (UTF-8).
struct LayoutKey {
    int scanCode;
    int virtualKey;
    const char* plain;
    const char* shifted;
    bool letter;
};

platform::KeyboardLayout usLayout();
platform::KeyboardLayout germanLayout();
platform::KeyboardLayout frenchLayout();
// A layout made of `keys` alone: every other scan code gives no code and no character.
platform::KeyboardLayout defineKeyboardLayout(std::vector<LayoutKey> keys);

void setActiveKeyboardLayout(platform::KeyboardLayout layout);
// US in force; layouts defined by tests are forgotten.
void resetKeyboardLayouts();

} // namespace headless
