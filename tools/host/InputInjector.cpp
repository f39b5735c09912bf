/*
 * Turns each press, release and move into one SendInput or SetCursorPos call and remembers, under
 * the mutex, every key and button sent down, so that releaseAll, which the destructor calls, can
 * send the matching releases. tap is two separately locked calls, so another thread's input may
 * fall between them.
 */
#include "InputInjector.h"

#include <windows.h>

namespace host {

namespace {

// Keys that sit in the extended block of the keyboard: their scan codes carry the E0 prefix.
bool isExtendedKey(int vk) {
    // These keys share their scan codes with keys of the numeric pad or with their left-hand
    // twins; only the extended flag tells them apart.
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RCONTROL:
    case VK_RMENU:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    default:
        return false;
    }
}

} // namespace

InputInjector::InputInjector() {
    // While Wine's desktop is still starting, SetCursorPos can silently do nothing; asking
    // for the desktop window waits for it.
    GetDesktopWindow();
}

InputInjector::~InputInjector() {
    releaseAll();
}

bool InputInjector::sendKey(int virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = static_cast<WORD>(virtualKey);
    input.ki.wScan =
        static_cast<WORD>(MapVirtualKeyA(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC));
    input.ki.dwFlags =
        (down ? 0 : KEYEVENTF_KEYUP) | (isExtendedKey(virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0);
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool InputInjector::keyDown(int virtualKey) {
    std::lock_guard<std::mutex> lock(mutex);
    // The key is recorded before the send, so it is still released at the end even when SendInput
    // refused its press.
    heldKeys.insert(virtualKey);
    return sendKey(virtualKey, true);
}

bool InputInjector::keyUp(int virtualKey) {
    std::lock_guard<std::mutex> lock(mutex);
    heldKeys.erase(virtualKey);
    return sendKey(virtualKey, false);
}

bool InputInjector::tap(int virtualKey) {
    const bool down = keyDown(virtualKey);
    // keyUp runs even when the press failed; the answer is true only if both were taken.
    return keyUp(virtualKey) && down;
}

bool InputInjector::sendButton(MouseButton button, bool down) {
    // SendInput names physical buttons; the system swaps them for the logical ones.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    // Primary without swap, or secondary with swap, is the physical left; for example, primary
    // with swapped buttons gives false, which is the right button.
    const bool physicalLeft = (button == MouseButton::kPrimary) != swapped;
    INPUT input{};
    input.type = INPUT_MOUSE;
    if (physicalLeft) {
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    } else {
        input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    }
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool InputInjector::buttonDown(MouseButton button) {
    std::lock_guard<std::mutex> lock(mutex);
    heldButtons.insert(button);
    return sendButton(button, true);
}

bool InputInjector::buttonUp(MouseButton button) {
    std::lock_guard<std::mutex> lock(mutex);
    heldButtons.erase(button);
    return sendButton(button, false);
}

bool InputInjector::moveCursor(int x, int y) {
    if (!SetCursorPos(x, y)) {
        return false;
    }
    POINT at{};
    // The position is read back to confirm it: false when the system put the pointer somewhere
    // else, for instance at the screen's edge.
    return GetCursorPos(&at) && at.x == x && at.y == y;
}

void InputInjector::releaseAll() {
    std::lock_guard<std::mutex> lock(mutex);
    for (int key : heldKeys) {
        // Results are ignored here: every recorded key and button is sent up once, then the sets
        // are emptied.
        sendKey(key, false);
    }
    heldKeys.clear();
    for (MouseButton button : heldButtons) {
        sendButton(button, false);
    }
    heldButtons.clear();
}

} // namespace host
