// The host's menu commands: the identifiers its menu items and accelerators send with
// WM_COMMAND. One range per menu, so that an item's number says what it chooses.
//
// Threads: the main thread (the window's messages).
#pragma once

namespace host {

enum HostCommand : int {
    kCommandPortNone = 100,  // MIDI Out: None (monitor only)
    kCommandPortFirst = 101, // MIDI Out: port n is kCommandPortFirst + n
    kCommandPortLast = 199,
    kCommandChannelFirst = 201, // Channel: channel c (1-16) is kCommandChannelFirst + c - 1
    kCommandChannelLast = 216,
    kCommandChannelPrevious = 217,
    kCommandChannelNext = 218,
    kCommandProgramFirst = 301, // Program: program p is kCommandProgramFirst + p
    kCommandProgramLast = 399,
    kCommandProgramPrevious = 400,
    kCommandProgramNext = 401,
    kCommandBankOpen = 501,
    kCommandBankSave = 502,
    kCommandBankSaveAs = 503,
    kCommandHelpKeys = 601,
    kCommandHelpAbout = 602,
};

} // namespace host
