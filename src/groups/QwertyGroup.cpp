/*
 * Lays out the computer keyboard's key buttons and assignment items, handles learning clicks, and
 * builds the note texts that assignments show. A constant key table gives each key its legends,
 * virtual-key code, row and width. `layout` places the buttons from it row by row, sets up each
 * assignment item from the parameter table, and links each key to its assignment item.
 * Compile-time checks tie the table to the key names in `kKeyLegends`. `onChange` acts on the
 * atomics that the editor's threads write, and `refreshNoteTexts` rewrites assignment names
 * through `assignmentText`.
 */
#include "groups/QwertyGroup.h"

#include "groups/KeyNames.h"
#include "groups/NoteText.h"
#include "groups/ParamTable.h"
#include "groups/Truncate.h"

#include <cstring>
#include <iterator>

namespace groups {

namespace {

struct KeyRow {
    const char* name; // upper legend, often empty
    const char* text; // main legend
    int32_t virtualKey;
    // Rows must appear in the table in order 0 to 4, because `layout` restarts x only when the row
    // changes.
    int32_t row; // 0-4; keys of a row follow each other with a one-pixel gap
    int32_t width;
};

// clang-format off
constexpr KeyRow kKeys[QwertyGroup::kKeyCount] = {
    {"~",    "`",     0xC0, 0, 21}, // VK_OEM_3
    {"!",    "1",     0x31, 0, 21},
    {"@",    "2",     0x32, 0, 21},
    {"#",    "3",     0x33, 0, 21},
    {"$",    "4",     0x34, 0, 21},
    {"%",    "5",     0x35, 0, 21},
    {"^",    "6",     0x36, 0, 21},
    {"&",    "7",     0x37, 0, 21},
    {"*",    "8",     0x38, 0, 21},
    {"(",    "9",     0x39, 0, 21},
    {")",    "0",     0x30, 0, 21},
    {"_",    "-",     0xBD, 0, 21}, // VK_OEM_MINUS
    {"+",    "=",     0xBB, 0, 21}, // VK_OEM_PLUS
    {"back", "space", 0x08, 0, 30}, // VK_BACK
    {"",     "tab",   0x09, 1, 30}, // VK_TAB
    {"",     "Q",     0x51, 1, 21},
    {"",     "W",     0x57, 1, 21},
    {"",     "E",     0x45, 1, 21},
    {"",     "R",     0x52, 1, 21},
    {"",     "T",     0x54, 1, 21},
    {"",     "Y",     0x59, 1, 21},
    {"",     "U",     0x55, 1, 21},
    {"",     "I",     0x49, 1, 21},
    {"",     "O",     0x4F, 1, 21},
    {"",     "P",     0x50, 1, 21},
    {"{",    "[",     0xDB, 1, 21}, // VK_OEM_4
    {"}",    "]",     0xDD, 1, 21}, // VK_OEM_6
    {"|",    "\\",    0xDC, 1, 21}, // VK_OEM_5
    {"caps", "lock",  0x14, 2, 37}, // VK_CAPITAL
    {"",     "A",     0x41, 2, 21},
    {"",     "S",     0x53, 2, 21},
    {"",     "D",     0x44, 2, 21},
    {"",     "F",     0x46, 2, 21},
    {"",     "G",     0x47, 2, 21},
    {"",     "H",     0x48, 2, 21},
    {"",     "J",     0x4A, 2, 21},
    {"",     "K",     0x4B, 2, 21},
    {"",     "L",     0x4C, 2, 21},
    {":",    ";",     0xBA, 2, 21}, // VK_OEM_1
    {"\"",   "'",     0xDE, 2, 21}, // VK_OEM_7
    {"",     "enter", 0x0D, 2, 36}, // VK_RETURN
    {"",     "shift", 0xA0, 3, 52}, // VK_LSHIFT
    {"",     "Z",     0x5A, 3, 21},
    {"",     "X",     0x58, 3, 21},
    {"",     "C",     0x43, 3, 21},
    {"",     "V",     0x56, 3, 21},
    {"",     "B",     0x42, 3, 21},
    {"",     "N",     0x4E, 3, 21},
    {"",     "M",     0x4D, 3, 21},
    {"<",    ",",     0xBC, 3, 21}, // VK_OEM_COMMA
    {">",    ".",     0xBE, 3, 21}, // VK_OEM_PERIOD
    {"?",    "/",     0xBF, 3, 21}, // VK_OEM_2
    {"",     "up",    0x26, 3, 21}, // VK_UP
    {"",     "shft",  0xA1, 3, 21}, // VK_RSHIFT
    {"",     "ctrl",  0xA2, 4, 37}, // VK_LCONTROL
    {"",     "alt",   0xA4, 4, 21}, // VK_LMENU
    {"",  "spacebar", 0x20, 4, 146}, // VK_SPACE
    {"",     "alt",   0xA5, 4, 21}, // VK_RMENU
    {"",     "ctrl",  0xA3, 4, 21}, // VK_RCONTROL
    {"",     "lft",   0x25, 4, 21}, // VK_LEFT
    {"",     "dwn",   0x28, 4, 21}, // VK_DOWN
    {"",     "rght",  0x27, 4, 21}, // VK_RIGHT
};
// clang-format on

// Each key name stands at the row of the legend it names: a row inserted, moved or removed
// breaks the build here instead of shifting the presets.
constexpr bool sameText(const char* a, const char* b) {
    // Loops until both strings end, so a prefix differs at the shorter one's terminator: "al"
    // against "alt" fails at '\0' against 't'.
    for (; *a != '\0' || *b != '\0'; ++a, ++b) {
        if (*a != *b) {
            return false;
        }
    }
    return true;
}

// Each key-name entry must carry its own row index and the same main legend that `kKeys` has at
// that row.
constexpr bool keyNamesMatchTheRows() {
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        if (kKeyLegends[k].key != k || !sameText(kKeys[k].text, kKeyLegends[k].legend)) {
            return false;
        }
    }
    return true;
}

// Both counts must equal the 62 rows, so a key with no name or with two names fails here.
static_assert(kNamedKeyCount == QwertyGroup::kKeyCount &&
                  std::size(kKeyLegends) == QwertyGroup::kKeyCount,
              "every computer key has exactly one name");
static_assert(keyNamesMatchTheRows(), "a key name stands at a row with another legend");

} // namespace

void QwertyGroup::layout(int x0, int y0) {
    int x = x0;
    int row = 0;
    for (int k = 0; k < kKeyCount; ++k) {
        const KeyRow& key = kKeys[k];
        // A new row starts at x0 again; since rows come in order, each row starts only once.
        if (key.row != row) {
            row = key.row;
            x = x0;
        }
        descriptor(k).set(kKindKeyButton, x, y0 + kRowPitch * row, key.name, key.text,
                          key.virtualKey, key.width, kKeyHeight, assignmentItem(k));
        // Adds one pixel of gap after each key. For example, row 0's thirteen 21-pixel keys step
        // 22 each, so backspace starts at x0 + 286.
        x += key.width + 1;
    }
    for (int k = 0; k < kKeyCount; ++k) {
        // Its label, and its name until the note text is built, as the parameter table says.
        const ParamInfo p = paramInfo(paramIndex(GroupId::kQwerty, assignmentItem(k)));
        // All assignment items share one 1x1 spot at x0, four row pitches down, and take the
        // table's label as both name and label.
        descriptor(assignmentItem(k))
            .set(p.control, x0, y0 + 4 * kRowPitch, p.label, p.label, 0, 1, 1, 0);
    }
    for (int k = 0; k < kKeyCount; ++k) {
        // Relaxed stores are enough here because layout runs before the item links are read.
        descriptor(k).link.store(assignmentItem(k), std::memory_order_relaxed);
    }
}

int32_t QwertyGroup::onChange(int index) {
    // Only key buttons (items 0-61) turning pressed (value truncating to non-zero) act; releases
    // and assignment items repaint nothing.
    if (index >= kKeyCount || truncateToInt(value(index)) == 0) {
        return kRedrawNothing;
    }
    // A right-click clears the key's assignment to `kAssignNone` and empties its note text,
    // whether or not a key is selected.
    if (rightButtonFlag.load(std::memory_order_relaxed)) {
        int item = descriptor(index).assignmentItem();
        setValue(item, static_cast<float>(kAssignNone));
        descriptor(item).setName("");
        return index + 1;
    }
    int32_t none = -1;
    // The exchange from -1 takes the selection only when none is held, so a click while another
    // key waits for its note is ignored, and two concurrent clicks cannot both win.
    if (!selectedKey.compare_exchange_strong(none, index)) {
        return kRedrawNothing;
    }
    return index + 1;
}

void QwertyGroup::assignmentText(float assignment, char* text) {
    // Key-function codes are checked first. Other negative values show "err", and the rest are
    // notes: 60.7 truncates to 60 and, unless 60 is a function code, shows noteText(60).
    const int32_t v = truncateToInt(assignment);
    if (const KeyFunction* function = keyFunction(v)) {
        copyDescriptorText(text, function->keyText);
    } else if (v < 0) {
        copyDescriptorText(text, "err");
    } else {
        noteText(v, text);
    }
}

QwertyGroup::HomeKey QwertyGroup::homeKey(int key) {
    // This reads the constant table, so it gives the US legends and code whatever legends the
    // descriptors hold now.
    return {kKeys[key].name, kKeys[key].text, kKeys[key].virtualKey};
}

void QwertyGroup::refreshNoteTexts() {
    // Items 62-123 are the assignment items; each text is built in a stack buffer of
    // `kDescriptorTextSize`, so nothing is allocated.
    for (int i = kKeyCount; i < kItemCount; ++i) {
        char text[kDescriptorTextSize];
        assignmentText(value(i), text);
        descriptor(i).setName(text);
    }
}

} // namespace groups
