// What the Windows key watch (KeyWatch.cpp) tells the tests: which kinds of device it
// receives raw input from. The watch itself starts and ends with platform::InputWatch.
//
// Threads: any.
#pragma once

namespace win32 {

constexpr int kWatchKeyboard = 1;
constexpr int kWatchMouse = 2;

// kWatchKeyboard and kWatchMouse for the devices whose changes the running watch stamps; 0
// while no watch runs.
int watchedDevices();

} // namespace win32
