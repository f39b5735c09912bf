// The key watch of Windows: a thread of the library's own with a message-only window that
// receives raw input from the keyboard and the mouse (registered with RIDEV_INPUTSINK, so
// it arrives whichever window has the focus) and writes every key and button change, stamped
// with the performance counter as it is read, into the ring of platform/KeyChanges.h. The
// key state that keyState reads stays the system's (GetAsyncKeyState).
//
// Raw input is registered per process, one target window per kind of device: a host that
// registers raw keyboard or mouse input for a window of its own keeps it, and the watch then
// leaves that kind of device alone (its changes are simply not stamped). The watch never
// adds RIDEV_NOLEGACY, which would take key messages from the host's windows.
//
// Threads: the first InputWatch starts the thread and waits until its window is registered;
// the last one ends it and waits for it to end, so nothing of it runs after the host's
// last close or the library's unload. Made, counted and ended under a slim reader/writer
// lock; the thread is the system's own (CreateThread), so the statically linked threads
// runtime keeps nothing for it.
#include "platform/win32/KeyWatch.h"
#include "platform/Input.h"
#include "platform/KeyChanges.h"
#include "platform/Module.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

constexpr USHORT kGenericDesktop = 0x01;
constexpr USHORT kUsageMouse = 0x02;
constexpr USHORT kUsageKeyboard = 0x06;

SRWLOCK watchLock = SRWLOCK_INIT;
int users = 0;
HANDLE watchThread = nullptr;
DWORD watchThreadId = 0;
std::atomic<int> watchedDevices{0}; // win32::kWatchKeyboard | win32::kWatchMouse

HINSTANCE instance() {
    HINSTANCE module = static_cast<HINSTANCE>(moduleHandle());
    return module ? module : GetModuleHandleA(nullptr);
}

// The window class's name, one per loaded copy of the library (two copies may share a
// process: each registers and removes its own).
void className(char (&name)[40]) {
    std::snprintf(name, sizeof name, "ZabrinKeyWatch%p", static_cast<void*>(instance()));
}

// The state the watch thread alone keeps: which keys it saw down, so that a key's repeats
// are not changes.
struct Seen {
    bool keys[256] = {};
};

int sidedKey(const RAWKEYBOARD& key) {
    const bool extended = (key.Flags & RI_KEY_E0) != 0;
    switch (key.VKey) {
    case VK_SHIFT:
        return key.MakeCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return key.VKey;
    }
}

void readKeyboard(const RAWKEYBOARD& key, int64_t time, Seen& seen) {
    const int virtualKey = sidedKey(key);
    // 255 is a key the system makes up (a part of a key sequence), never a key of ours.
    if (virtualKey <= 0 || virtualKey >= 255) {
        return;
    }
    const bool down = (key.Flags & RI_KEY_BREAK) == 0;
    if (down && seen.keys[virtualKey]) {
        return; // a repeat: raw input carries no flag for it
    }
    seen.keys[virtualKey] = down;
    publishKeyChange(KeyChange{time, virtualKey, down});
}

void readMouse(const RAWMOUSE& mouse, int64_t time) {
    // Raw input names the physical buttons, before any swap.
    struct Button {
        USHORT downFlag;
        USHORT upFlag;
        int virtualKey;
    };
    constexpr Button kButtons[] = {
        {RI_MOUSE_LEFT_BUTTON_DOWN, RI_MOUSE_LEFT_BUTTON_UP, kVkLeftButton},
        {RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_RIGHT_BUTTON_UP, kVkRightButton},
        {RI_MOUSE_MIDDLE_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_UP, kVkMiddleButton},
    };
    for (const Button& b : kButtons) {
        if ((mouse.usButtonFlags & b.downFlag) != 0) {
            publishKeyChange(KeyChange{time, b.virtualKey, true});
        }
        if ((mouse.usButtonFlags & b.upFlag) != 0) {
            publishKeyChange(KeyChange{time, b.virtualKey, false});
        }
    }
}

LRESULT CALLBACK watchProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INPUT) {
        const int64_t time = monotonicNanoseconds();
        auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        alignas(8) unsigned char buffer[sizeof(RAWINPUT) + 16];
        UINT size = sizeof buffer;
        if (seen && GetRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, buffer, &size,
                                    sizeof(RAWINPUTHEADER)) != static_cast<UINT>(-1)) {
            const auto* input = reinterpret_cast<const RAWINPUT*>(buffer);
            if (input->header.dwType == RIM_TYPEKEYBOARD) {
                readKeyboard(input->data.keyboard, time, *seen);
            } else if (input->header.dwType == RIM_TYPEMOUSE) {
                readMouse(input->data.mouse, time);
            }
        }
        // The system frees the input's data here.
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Whether another window of the process already receives raw input of this usage.
bool takenByAnother(USHORT usage) {
    RAWINPUTDEVICE registered[16];
    UINT count = 16;
    const UINT found = GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE));
    if (found == static_cast<UINT>(-1)) {
        return count > 0; // more than we asked about: be careful, leave them alone
    }
    for (UINT i = 0; i < found; ++i) {
        if (registered[i].usUsagePage == kGenericDesktop && registered[i].usUsage == usage) {
            return true;
        }
    }
    return false;
}

// Whether raw input of this usage still goes to `window`: no other window of the process
// registered for it since.
bool stillOurs(USHORT usage, HWND window) {
    RAWINPUTDEVICE registered[16];
    UINT count = 16;
    const UINT found = GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE));
    if (found == static_cast<UINT>(-1)) {
        return false; // more than we asked about: be careful, leave them alone
    }
    for (UINT i = 0; i < found; ++i) {
        if (registered[i].usUsagePage == kGenericDesktop && registered[i].usUsage == usage) {
            return registered[i].hwndTarget == window;
        }
    }
    return false;
}

struct Start {
    HANDLE ready;
};

DWORD WINAPI watch(void* parameter) {
    const HANDLE ready = static_cast<Start*>(parameter)->ready; // gone once it is set
    char name[40];
    className(name);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = watchProcedure;
    windowClass.hInstance = instance();
    windowClass.lpszClassName = name;
    const bool classMade = RegisterClassA(&windowClass) != 0;
    HWND window = classMade ? CreateWindowExA(0, name, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                              instance(), nullptr)
                            : nullptr;
    Seen seen;
    RAWINPUTDEVICE devices[2];
    UINT count = 0;
    int watched = 0;
    if (window) {
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
        const struct {
            USHORT usage;
            int bit;
        } kinds[] = {{kUsageKeyboard, win32::kWatchKeyboard}, {kUsageMouse, win32::kWatchMouse}};
        for (const auto& kind : kinds) {
            if (!takenByAnother(kind.usage)) {
                devices[count] =
                    RAWINPUTDEVICE{kGenericDesktop, kind.usage, RIDEV_INPUTSINK, window};
                if (RegisterRawInputDevices(&devices[count], 1, sizeof(RAWINPUTDEVICE))) {
                    watched |= kind.bit;
                    ++count;
                }
            }
        }
    }
    watchedDevices.store(watched, std::memory_order_release);
    // The queue exists now: the thread can be told to end.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    SetEvent(ready);
    if (window) {
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            DispatchMessageA(&message);
        }
        // Only what still comes to this window is removed: a host that registered the same
        // kind of device for a window of its own since then keeps it.
        for (UINT i = 0; i < count; ++i) {
            if (stillOurs(devices[i].usUsage, window)) {
                RAWINPUTDEVICE remove{kGenericDesktop, devices[i].usUsage, RIDEV_REMOVE, nullptr};
                RegisterRawInputDevices(&remove, 1, sizeof(RAWINPUTDEVICE));
            }
        }
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    if (classMade) {
        UnregisterClassA(name, instance());
    }
    watchedDevices.store(0, std::memory_order_release);
    return 0;
}

void startWatch() {
    Start start{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (!start.ready) {
        return; // no watch: nothing is stamped while these instances live
    }
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, watch, &start, 0, &id);
    if (thread) {
        // The thread signals as soon as its window is made or refused: no wait on the user
        // or on another process.
        WaitForSingleObject(start.ready, INFINITE);
        watchThread = thread;
        watchThreadId = id;
    }
    CloseHandle(start.ready);
}

void stopWatch() {
    if (!watchThread) {
        return;
    }
    PostThreadMessageA(watchThreadId, WM_QUIT, 0, 0);
    WaitForSingleObject(watchThread, INFINITE);
    CloseHandle(watchThread);
    watchThread = nullptr;
    watchThreadId = 0;
}

} // namespace

InputWatch::InputWatch() {
    AcquireSRWLockExclusive(&watchLock);
    if (users++ == 0) {
        startWatch();
    }
    ReleaseSRWLockExclusive(&watchLock);
}

InputWatch::~InputWatch() {
    AcquireSRWLockExclusive(&watchLock);
    if (users > 0 && --users == 0) {
        stopWatch();
    }
    ReleaseSRWLockExclusive(&watchLock);
}

} // namespace platform

namespace win32 {

int watchedDevices() {
    return platform::watchedDevices.load(std::memory_order_acquire);
}

} // namespace win32
