// The Windows key watch under Wine: keys and buttons injected with SendInput arrive in the
// ring of stamped changes, in order, each stamped between the moment before its injection
// and the moment it was read; the watch thread starts with the first InputWatch and is gone,
// with its handles, after the last. Prints how soon the changes arrive (not asserted: the
// machine may be loaded).
#include "platform/win32/KeyWatch.h"
#include "platform/Input.h"
#include "platform/KeyChanges.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using platform::KeyChange;
using platform::KeyChangeReader;

bool sendKey(WORD virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool sendButton(int virtualKey, bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    if (virtualKey == platform::kVkLeftButton) {
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    } else if (virtualKey == platform::kVkRightButton) {
        input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    } else {
        input.mi.dwFlags = down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    }
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

void pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
}

int countThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snapshot);
    return count;
}

// Under Wine raw input reaches a process only while one of Wine's windows has the focus:
// the test's own window takes it, as a host's would have it. The clicks land on it.
class KeyWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetDesktopWindow();
        window =
            CreateWindowExA(0, "STATIC", "key watch", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                            300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        SetCursorPos(250, 200); // inside the window
        // Wine resets the key state when a window takes the focus: let it settle first.
        for (int i = 0; i < 20; ++i) {
            pump();
            Sleep(10);
        }
    }
    // Lets go of what a failed test left down, and leaves Wine's input state settled before
    // the window goes: the desktop's state is shared with the next test program.
    void TearDown() override {
        for (WORD key : {WORD{'A'}, WORD{VK_LSHIFT}}) {
            if (GetAsyncKeyState(key) & 0x8000) {
                sendKey(key, false);
            }
        }
        if (GetAsyncKeyState(VK_MBUTTON) & 0x8000) {
            sendButton(platform::kVkMiddleButton, false);
        }
        for (int i = 0; i < 10; ++i) {
            pump();
            Sleep(10);
        }
        DestroyWindow(window);
        pump();
    }

    // Waits (pumping this thread's messages) until `reader` has a change of `virtualKey`
    // going `down`, collecting what it reads.
    static bool waitForChange(KeyChangeReader& reader, int virtualKey, bool down,
                              std::vector<KeyChange>& seen) {
        for (int i = 0; i < 3000; ++i) {
            KeyChange change;
            while (reader.peek(change)) {
                reader.pop();
                seen.push_back(change);
                if (change.virtualKey == virtualKey && change.down == down) {
                    return true;
                }
            }
            pump();
            Sleep(i < 100 ? 0 : 1);
        }
        return false;
    }

    HWND window = nullptr;
};

TEST_F(KeyWatchTest, PressesAndReleasesArriveStampedInOrderBetweenTheMomentsAroundThem) {
    platform::InputWatch watch;
    ASSERT_EQ(win32::watchedDevices(), win32::kWatchKeyboard | win32::kWatchMouse);
    KeyChangeReader reader;
    struct Case {
        bool keyboard;
        int injected;
        int virtualKey; // as stamped
    };
    // The middle button only: the other tests judge the primary and secondary buttons, and
    // share the desktop's state with this one.
    const Case cases[] = {{true, 'A', 'A'},
                          {true, VK_LSHIFT, VK_LSHIFT},
                          {false, platform::kVkMiddleButton, platform::kVkMiddleButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        const auto inject = [c](bool down) {
            return c.keyboard ? sendKey(static_cast<WORD>(c.injected), down)
                              : sendButton(c.injected, down);
        };
        std::vector<KeyChange> seen;
        const int64_t beforeDown = platform::monotonicNanoseconds();
        ASSERT_TRUE(inject(true));
        ASSERT_TRUE(waitForChange(reader, c.virtualKey, true, seen));
        const int64_t afterDown = platform::monotonicNanoseconds();
        ASSERT_TRUE(inject(false));
        ASSERT_TRUE(waitForChange(reader, c.virtualKey, false, seen));
        const int64_t afterUp = platform::monotonicNanoseconds();

        ASSERT_EQ(seen.size(), 2u) << "one press and one release, nothing else";
        EXPECT_TRUE(seen[0].down);
        EXPECT_GE(seen[0].time, beforeDown);
        EXPECT_LE(seen[0].time, afterDown);
        EXPECT_FALSE(seen[1].down);
        EXPECT_GE(seen[1].time, afterDown);
        EXPECT_LE(seen[1].time, afterUp);
    }
    EXPECT_FALSE(reader.missedSome());
}

TEST_F(KeyWatchTest, TapsInQuickSuccessionAllArriveInOrder) {
    platform::InputWatch watch;
    KeyChangeReader reader;
    constexpr int kTaps = 100;
    std::vector<double> delays; // microseconds from before SendInput to the stamp
    std::vector<KeyChange> seen;
    for (int i = 0; i < kTaps; ++i) {
        const int64_t before = platform::monotonicNanoseconds();
        ASSERT_TRUE(sendKey('A', true));
        ASSERT_TRUE(sendKey('A', false)); // at once: shorter than any audio block
        const size_t from = seen.size();
        ASSERT_TRUE(waitForChange(reader, 'A', false, seen)) << "tap " << i;
        ASSERT_EQ(seen.size() - from, 2u) << "tap " << i;
        EXPECT_TRUE(seen[from].down);
        EXPECT_LE(seen[from].time, seen[from + 1].time);
        delays.push_back((seen[from].time - before) / 1000.0);
    }
    std::sort(delays.begin(), delays.end());
    std::printf("raw input under Wine: press stamped %.0f us after SendInput (median), %.0f us "
                "(95th percentile), %.0f us (worst), %d taps\n",
                delays[delays.size() / 2], delays[delays.size() * 95 / 100], delays.back(), kTaps);
}

TEST_F(KeyWatchTest, TheWatchThreadGoesWithTheLastInstanceAndLeavesNothing) {
    const auto nextHandle = [] {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        CloseHandle(event);
        return reinterpret_cast<uintptr_t>(event);
    };
    const int threadsBefore = countThreads();
    const uintptr_t handleBefore = nextHandle();
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto first = std::make_unique<platform::InputWatch>();
        const int threadsWatching = countThreads();
        EXPECT_EQ(threadsWatching, threadsBefore + 1) << "cycle " << cycle;
        auto second = std::make_unique<platform::InputWatch>();
        EXPECT_EQ(countThreads(), threadsWatching) << "one watch for every instance";
        first.reset();
        EXPECT_NE(win32::watchedDevices(), 0) << "the second instance still has it";
        second.reset();
        EXPECT_EQ(win32::watchedDevices(), 0);
        ASSERT_EQ(countThreads(), threadsBefore) << "cycle " << cycle;
    }
    EXPECT_EQ(nextHandle(), handleBefore);
    // And a watch made after all that still sees keys.
    platform::InputWatch watch;
    KeyChangeReader reader;
    std::vector<KeyChange> seen;
    ASSERT_TRUE(sendKey('A', true));
    EXPECT_TRUE(waitForChange(reader, 'A', true, seen));
    sendKey('A', false);
}

// A host that registers raw keyboard input for a window of its own while the watch runs
// takes the keyboard from it, and keeps it when the last instance goes: the watch removes only
// what still comes to its own window.
TEST_F(KeyWatchTest, AHostsOwnRawInputOutlivesTheWatch) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ZabrinTestRawInputHost";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND hostWindow = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(hostWindow, nullptr);
    const auto keyboardTarget = [](HWND& target) {
        RAWINPUTDEVICE registered[16];
        UINT count = 16;
        const UINT found = GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE));
        for (UINT i = 0; found != static_cast<UINT>(-1) && i < found; ++i) {
            if (registered[i].usUsagePage == 1 && registered[i].usUsage == 6) {
                target = registered[i].hwndTarget;
                return true;
            }
        }
        return false;
    };
    {
        platform::InputWatch watch;
        ASSERT_NE(win32::watchedDevices() & win32::kWatchKeyboard, 0);
        RAWINPUTDEVICE host{1, 6, RIDEV_INPUTSINK, hostWindow};
        ASSERT_TRUE(RegisterRawInputDevices(&host, 1, sizeof(RAWINPUTDEVICE)));
    }
    HWND target = nullptr;
    EXPECT_TRUE(keyboardTarget(target)) << "the host's registration was removed";
    EXPECT_EQ(target, hostWindow);
    RAWINPUTDEVICE remove{1, 6, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&remove, 1, sizeof(RAWINPUTDEVICE));
    DestroyWindow(hostWindow);
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
}

} // namespace
