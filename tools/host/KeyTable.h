// The Help menu's table of what each computer key plays in the current program: the key's
// name and its note or function, one row per assigned key, in the order of the keyboard's
// rows. The host reads the 62 assignments through the plug-in's parameters (the assignment
// of key k is parameter kFirstAssignment + k) and names the keys itself.
//
// Threads: the main thread.
#pragma once

#include <string>
#include <vector>

namespace host {

constexpr int kComputerKeys = 62;
constexpr int kFirstAssignment = 214; // the parameter of key 0's assignment

// "Caps Lock", "A", "Left Shift": key k's name as a person calls it.
std::string computerKeyName(int key);

// What an assignment does: a note ("C3"), "sustain pedal", "octave down", "octave up"; empty
// for none (-1) and for anything else.
std::string assignmentText(float assignment);

// The table: a heading, then "  A            C3" for every assigned key.
std::string keyTableText(const std::vector<float>& assignments);

} // namespace host
