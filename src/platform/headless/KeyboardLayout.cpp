// The headless keyboard layouts: tables of the 47 character keys of the main block, written
// from what Windows reports for each layout (virtual-key codes by scan code, and the
// characters typed alone and with Shift).
#include "platform/headless/HeadlessKeyboardLayout.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace {

using headless::LayoutKey;

// clang-format off
const std::vector<LayoutKey> kUs = {
    {0x29, 0xC0, "`", "~", false},
    {0x02, 0x31, "1", "!", false}, {0x03, 0x32, "2", "@", false}, {0x04, 0x33, "3", "#", false},
    {0x05, 0x34, "4", "$", false}, {0x06, 0x35, "5", "%", false}, {0x07, 0x36, "6", "^", false},
    {0x08, 0x37, "7", "&", false}, {0x09, 0x38, "8", "*", false}, {0x0A, 0x39, "9", "(", false},
    {0x0B, 0x30, "0", ")", false}, {0x0C, 0xBD, "-", "_", false}, {0x0D, 0xBB, "=", "+", false},
    {0x10, 'Q', "q", "Q", true}, {0x11, 'W', "w", "W", true}, {0x12, 'E', "e", "E", true},
    {0x13, 'R', "r", "R", true}, {0x14, 'T', "t", "T", true}, {0x15, 'Y', "y", "Y", true},
    {0x16, 'U', "u", "U", true}, {0x17, 'I', "i", "I", true}, {0x18, 'O', "o", "O", true},
    {0x19, 'P', "p", "P", true}, {0x1A, 0xDB, "[", "{", false}, {0x1B, 0xDD, "]", "}", false},
    {0x2B, 0xDC, "\\", "|", false},
    {0x1E, 'A', "a", "A", true}, {0x1F, 'S', "s", "S", true}, {0x20, 'D', "d", "D", true},
    {0x21, 'F', "f", "F", true}, {0x22, 'G', "g", "G", true}, {0x23, 'H', "h", "H", true},
    {0x24, 'J', "j", "J", true}, {0x25, 'K', "k", "K", true}, {0x26, 'L', "l", "L", true},
    {0x27, 0xBA, ";", ":", false}, {0x28, 0xDE, "'", "\"", false},
    {0x2C, 'Z', "z", "Z", true}, {0x2D, 'X', "x", "X", true}, {0x2E, 'C', "c", "C", true},
    {0x2F, 'V', "v", "V", true}, {0x30, 'B', "b", "B", true}, {0x31, 'N', "n", "N", true},
    {0x32, 'M', "m", "M", true}, {0x33, 0xBC, ",", "<", false}, {0x34, 0xBE, ".", ">", false},
    {0x35, 0xBF, "/", "?", false},
};

// QWERTZ: Y and Z trade places, the umlauts take the US punctuation keys, and the accent
// keys (^ and the acute) are dead keys.
const std::vector<LayoutKey> kGerman = {
    {0x29, 0xDC, "^", "°", false},
    {0x02, 0x31, "1", "!", false}, {0x03, 0x32, "2", "\"", false}, {0x04, 0x33, "3", "§", false},
    {0x05, 0x34, "4", "$", false}, {0x06, 0x35, "5", "%", false}, {0x07, 0x36, "6", "&", false},
    {0x08, 0x37, "7", "/", false}, {0x09, 0x38, "8", "(", false}, {0x0A, 0x39, "9", ")", false},
    {0x0B, 0x30, "0", "=", false}, {0x0C, 0xDB, "ß", "?", false}, {0x0D, 0xDD, "´", "`", false},
    {0x10, 'Q', "q", "Q", true}, {0x11, 'W', "w", "W", true}, {0x12, 'E', "e", "E", true},
    {0x13, 'R', "r", "R", true}, {0x14, 'T', "t", "T", true}, {0x15, 'Z', "z", "Z", true},
    {0x16, 'U', "u", "U", true}, {0x17, 'I', "i", "I", true}, {0x18, 'O', "o", "O", true},
    {0x19, 'P', "p", "P", true}, {0x1A, 0xBA, "ü", "Ü", true}, {0x1B, 0xBB, "+", "*", false},
    {0x2B, 0xBF, "#", "'", false},
    {0x1E, 'A', "a", "A", true}, {0x1F, 'S', "s", "S", true}, {0x20, 'D', "d", "D", true},
    {0x21, 'F', "f", "F", true}, {0x22, 'G', "g", "G", true}, {0x23, 'H', "h", "H", true},
    {0x24, 'J', "j", "J", true}, {0x25, 'K', "k", "K", true}, {0x26, 'L', "l", "L", true},
    {0x27, 0xC0, "ö", "Ö", true}, {0x28, 0xDE, "ä", "Ä", true},
    {0x2C, 'Y', "y", "Y", true}, {0x2D, 'X', "x", "X", true}, {0x2E, 'C', "c", "C", true},
    {0x2F, 'V', "v", "V", true}, {0x30, 'B', "b", "B", true}, {0x31, 'N', "n", "N", true},
    {0x32, 'M', "m", "M", true}, {0x33, 0xBC, ",", ";", false}, {0x34, 0xBE, ".", ":", false},
    {0x35, 0xBD, "-", "_", false},
};

// AZERTY: A/Q and Z/W trade places, M moves to the US semicolon key, and the digits are
// typed with Shift under the accented letters and signs of the top row.
const std::vector<LayoutKey> kFrench = {
    {0x29, 0xDE, "²", "", false},
    {0x02, 0x31, "&", "1", false}, {0x03, 0x32, "é", "2", false}, {0x04, 0x33, "\"", "3", false},
    {0x05, 0x34, "'", "4", false}, {0x06, 0x35, "(", "5", false}, {0x07, 0x36, "-", "6", false},
    {0x08, 0x37, "è", "7", false}, {0x09, 0x38, "_", "8", false}, {0x0A, 0x39, "ç", "9", false},
    {0x0B, 0x30, "à", "0", false}, {0x0C, 0xDB, ")", "°", false}, {0x0D, 0xBB, "=", "+", false},
    {0x10, 'A', "a", "A", true}, {0x11, 'Z', "z", "Z", true}, {0x12, 'E', "e", "E", true},
    {0x13, 'R', "r", "R", true}, {0x14, 'T', "t", "T", true}, {0x15, 'Y', "y", "Y", true},
    {0x16, 'U', "u", "U", true}, {0x17, 'I', "i", "I", true}, {0x18, 'O', "o", "O", true},
    {0x19, 'P', "p", "P", true}, {0x1A, 0xDD, "^", "¨", false}, {0x1B, 0xBA, "$", "£", false},
    {0x2B, 0xDC, "*", "µ", false},
    {0x1E, 'Q', "q", "Q", true}, {0x1F, 'S', "s", "S", true}, {0x20, 'D', "d", "D", true},
    {0x21, 'F', "f", "F", true}, {0x22, 'G', "g", "G", true}, {0x23, 'H', "h", "H", true},
    {0x24, 'J', "j", "J", true}, {0x25, 'K', "k", "K", true}, {0x26, 'L', "l", "L", true},
    {0x27, 'M', "m", "M", true}, {0x28, 0xC0, "ù", "%", false},
    {0x2C, 'W', "w", "W", true}, {0x2D, 'X', "x", "X", true}, {0x2E, 'C', "c", "C", true},
    {0x2F, 'V', "v", "V", true}, {0x30, 'B', "b", "B", true}, {0x31, 'N', "n", "N", true},
    {0x32, 0xBC, ",", "?", false}, {0x33, 0xBE, ";", ".", false}, {0x34, 0xBF, ":", "/", false},
    {0x35, 0xDF, "!", "§", false},
};
// clang-format on

// Layout identities are 1 + the index here; the three built-ins come first.
std::mutex layoutMutex;
// Starts with copies of the three tables, so identities 1, 2 and 3 are US, German and French. A
// deque keeps references to stored layouts valid when defineKeyboardLayout appends.
std::deque<std::vector<LayoutKey>> layouts = {kUs, kGerman, kFrench};
// The identity in force, 1 by default and after resetKeyboardLayouts. An identity that names no
// layout makes every lookup find no key.
platform::KeyboardLayout active = 1;

// Callers hold layoutMutex. Identity 0 and every identity past the last layout find nothing;
// otherwise the layout at index identity - 1 is scanned and the first key with the scan code wins.
// Identity 2 scans the German table.
const LayoutKey* find(platform::KeyboardLayout layout, int scanCode) {
    if (layout == 0 || layout > layouts.size()) {
        return nullptr;
    }
    for (const LayoutKey& key : layouts[layout - 1]) {
        if (key.scanCode == scanCode) {
            return &key;
        }
    }
    return nullptr;
}

// Copies at most kSize - 1 bytes, zero-fills the rest and always terminates; a longer UTF-8 string
// is cut, possibly inside a character, and null counts as empty.
void copyCharacter(char (&target)[platform::KeyCharacters::kSize], const char* source) {
    std::strncpy(target, source ? source : "", platform::KeyCharacters::kSize - 1);
    target[platform::KeyCharacters::kSize - 1] = '\0';
}

} // namespace

namespace platform {

KeyboardLayout activeKeyboardLayout() {
    std::lock_guard<std::mutex> lock(layoutMutex);
    return active;
}

// Answers 0 when the layout or the scan code is unknown.
int layoutVirtualKey(KeyboardLayout layout, int scanCode) {
    std::lock_guard<std::mutex> lock(layoutMutex);
    const LayoutKey* key = find(layout, scanCode);
    return key ? key->virtualKey : 0;
}

// Answers default KeyCharacters when the layout or the scan code is unknown.
KeyCharacters layoutKeyCharacters(KeyboardLayout layout, int scanCode) {
    std::lock_guard<std::mutex> lock(layoutMutex);
    KeyCharacters characters;
    if (const LayoutKey* key = find(layout, scanCode)) {
        copyCharacter(characters.plain, key->plain);
        copyCharacter(characters.shifted, key->shifted);
        characters.letter = key->letter;
    }
    return characters;
}

} // namespace platform

namespace headless {

// The built-ins' fixed identities, their index in layouts plus 1; resetKeyboardLayouts keeps the
// first three entries, so these never change.
platform::KeyboardLayout usLayout() {
    return 1;
}
platform::KeyboardLayout germanLayout() {
    return 2;
}
platform::KeyboardLayout frenchLayout() {
    return 3;
}

// Answers the new size, which is the new layout's identity: the first layout a test defines after
// a reset is 4. Equal key lists still get separate identities.
platform::KeyboardLayout defineKeyboardLayout(std::vector<LayoutKey> keys) {
    std::lock_guard<std::mutex> lock(layoutMutex);
    layouts.push_back(std::move(keys));
    return layouts.size();
}

// Not checked against the stored layouts, so a test can make an unknown identity active.
void setActiveKeyboardLayout(platform::KeyboardLayout layout) {
    std::lock_guard<std::mutex> lock(layoutMutex);
    active = layout;
}

void resetKeyboardLayouts() {
    std::lock_guard<std::mutex> lock(layoutMutex);
    // Dropping everything after the three built-ins forgets every test layout. Their identities
    // then find nothing until defineKeyboardLayout hands them out again.
    layouts.resize(3);
    active = 1;
}

} // namespace headless
