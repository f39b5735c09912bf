// Names of the 62 computer keys, by their place in the computer-keyboard group: key k is
// item k of the group, and its assignment item 62 + k. The presets and the tests name keys
// through these rather than through bare indices. The key table in QwertyGroup.cpp checks
// at compile time that every name stands at the row whose legend it names, so the two
// cannot drift apart. Left and right variants (Shift, Ctrl, Alt) are separate keys.
//
// Threads: constants only.
#pragma once

#include <cstdint>

namespace groups {

enum Key : int32_t {
    // Number row.
    kKeyBacktick,
    kKey1,
    kKey2,
    kKey3,
    kKey4,
    kKey5,
    kKey6,
    kKey7,
    kKey8,
    kKey9,
    kKey0,
    kKeyMinus,
    kKeyEquals,
    kKeyBackspace,
    // Upper letter row.
    kKeyTab,
    kKeyQ,
    kKeyW,
    kKeyE,
    kKeyR,
    kKeyT,
    kKeyY,
    kKeyU,
    kKeyI,
    kKeyO,
    kKeyP,
    kKeyLeftBracket,
    kKeyRightBracket,
    kKeyBackslash,
    // Middle letter row.
    kKeyCapsLock,
    kKeyA,
    kKeyS,
    kKeyD,
    kKeyF,
    kKeyG,
    kKeyH,
    kKeyJ,
    kKeyK,
    kKeyL,
    kKeySemicolon,
    kKeyApostrophe,
    kKeyEnter,
    // Bottom letter row.
    kKeyLeftShift,
    kKeyZ,
    kKeyX,
    kKeyC,
    kKeyV,
    kKeyB,
    kKeyN,
    kKeyM,
    kKeyComma,
    kKeyPeriod,
    kKeySlash,
    kKeyUp,
    kKeyRightShift,
    // Bottom row.
    kKeyLeftCtrl,
    kKeyLeftAlt,
    kKeySpace,
    kKeyRightAlt,
    kKeyRightCtrl,
    kKeyLeft,
    kKeyDown,
    kKeyRight,
};

constexpr int kNamedKeyCount = kKeyRight + 1;

// Each name with the main legend of the key it names, as the key table draws it. The key
// table checks at compile time that the row at each name's index carries this legend.
struct KeyLegend {
    Key key;
    const char* legend;
};

inline constexpr KeyLegend kKeyLegends[] = {
    {kKeyBacktick, "`"},
    {kKey1, "1"},
    {kKey2, "2"},
    {kKey3, "3"},
    {kKey4, "4"},
    {kKey5, "5"},
    {kKey6, "6"},
    {kKey7, "7"},
    {kKey8, "8"},
    {kKey9, "9"},
    {kKey0, "0"},
    {kKeyMinus, "-"},
    {kKeyEquals, "="},
    {kKeyBackspace, "space"},
    {kKeyTab, "tab"},
    {kKeyQ, "Q"},
    {kKeyW, "W"},
    {kKeyE, "E"},
    {kKeyR, "R"},
    {kKeyT, "T"},
    {kKeyY, "Y"},
    {kKeyU, "U"},
    {kKeyI, "I"},
    {kKeyO, "O"},
    {kKeyP, "P"},
    {kKeyLeftBracket, "["},
    {kKeyRightBracket, "]"},
    {kKeyBackslash, "\\"},
    {kKeyCapsLock, "lock"},
    {kKeyA, "A"},
    {kKeyS, "S"},
    {kKeyD, "D"},
    {kKeyF, "F"},
    {kKeyG, "G"},
    {kKeyH, "H"},
    {kKeyJ, "J"},
    {kKeyK, "K"},
    {kKeyL, "L"},
    {kKeySemicolon, ";"},
    {kKeyApostrophe, "'"},
    {kKeyEnter, "enter"},
    {kKeyLeftShift, "shift"},
    {kKeyZ, "Z"},
    {kKeyX, "X"},
    {kKeyC, "C"},
    {kKeyV, "V"},
    {kKeyB, "B"},
    {kKeyN, "N"},
    {kKeyM, "M"},
    {kKeyComma, ","},
    {kKeyPeriod, "."},
    {kKeySlash, "/"},
    {kKeyUp, "up"},
    {kKeyRightShift, "shft"},
    {kKeyLeftCtrl, "ctrl"},
    {kKeyLeftAlt, "alt"},
    {kKeySpace, "spacebar"},
    {kKeyRightAlt, "alt"},
    {kKeyRightCtrl, "ctrl"},
    {kKeyLeft, "lft"},
    {kKeyDown, "dwn"},
    {kKeyRight, "rght"},
};

} // namespace groups
