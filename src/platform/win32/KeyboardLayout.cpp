// Keyboard layouts from the system. The layout in force is that of the thread whose window
// has the focus, since that is the layout with which the system turns the keystrokes into
// the virtual-key codes that the key state reports.
#include "platform/KeyboardLayout.h"

#include <windows.h>

namespace platform {

namespace {

HKL handle(KeyboardLayout layout) {
    return reinterpret_cast<HKL>(layout);
}

// ToUnicodeEx leaves the thread's keyboard state alone with this flag (Windows 10 1607 and
// later); older systems ignore it.
constexpr UINT kKeepKeyboardState = 0x4;

// The characters that key `vk` types with the modifier state `keys`, as UTF-8; empty for
// none or for a control character.
void typed(UINT vk, UINT scanCode, const BYTE (&keys)[256], HKL layout,
           char (&out)[KeyCharacters::kSize]) {
    out[0] = '\0';
    WCHAR buffer[8] = {};
    int count = ToUnicodeEx(vk, scanCode, keys, buffer, 8, kKeepKeyboardState, layout);
    if (count < 0) {
        // A dead key: the buffer holds its accent. Where the system kept the dead key for the
        // next keystroke, pressing it again clears it.
        WCHAR spare[8] = {};
        ToUnicodeEx(vk, scanCode, keys, spare, 8, kKeepKeyboardState, layout);
        count = 1;
    }
    if (count <= 0 || count > 2 || buffer[0] < 0x20 || buffer[0] == 0x7F) {
        return;
    }
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer, count, out, KeyCharacters::kSize - 1,
                                          nullptr, nullptr);
    out[bytes > 0 ? bytes : 0] = '\0';
}

} // namespace

KeyboardLayout activeKeyboardLayout() {
    DWORD thread = 0;
    if (HWND focus = GetForegroundWindow()) {
        thread = GetWindowThreadProcessId(focus, nullptr);
    }
    return reinterpret_cast<KeyboardLayout>(GetKeyboardLayout(thread));
}

int layoutVirtualKey(KeyboardLayout layout, int scanCode) {
    return static_cast<int>(
        MapVirtualKeyExW(static_cast<UINT>(scanCode), MAPVK_VSC_TO_VK, handle(layout)));
}

KeyCharacters layoutKeyCharacters(KeyboardLayout layout, int scanCode) {
    KeyCharacters characters;
    const UINT scan = static_cast<UINT>(scanCode);
    const UINT vk = MapVirtualKeyExW(scan, MAPVK_VSC_TO_VK, handle(layout));
    if (vk == 0) {
        return characters;
    }
    BYTE keys[256] = {};
    typed(vk, scan, keys, handle(layout), characters.plain);
    keys[VK_SHIFT] = 0x80;
    typed(vk, scan, keys, handle(layout), characters.shifted);

    WCHAR plain[4] = {};
    WCHAR shifted[4] = {};
    const int plainCount = MultiByteToWideChar(CP_UTF8, 0, characters.plain, -1, plain, 4);
    const int shiftedCount = MultiByteToWideChar(CP_UTF8, 0, characters.shifted, -1, shifted, 4);
    if (plainCount == 2 && shiftedCount == 2 && plain[0] != shifted[0]) {
        CharUpperBuffW(plain, 1);
        characters.letter = plain[0] == shifted[0];
    }
    return characters;
}

} // namespace platform
