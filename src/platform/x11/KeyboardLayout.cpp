// Keyboard layouts from XKB on the interface thread's connection. A key's virtual-key code
// names its place (X keycodes follow the physical keys), so the codes come from a fixed
// table of the US placement; the characters come from the keymap in force, in its active
// group, so that the legends follow the layout the user types with.
#include "platform/KeyboardLayout.h"

#include "platform/x11/Display.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace platform {

namespace {

constexpr int kEvdevOffset = 8;

// The virtual-key code of each set-1 scan code of the main block, as the US layout gives it.
// clang-format off
constexpr uint8_t kUsVirtualKeys[] = {
    0,    0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, // 0x00: escape, 1 to 6
    0x37, 0x38, 0x39, 0x30, 0xBD, 0xBB, 0x08, 0x09, // 0x08: 7 to 0, - =, back space, tab
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  // 0x10
    'O',  'P',  0xDB, 0xDD, 0x0D, 0xA2, 'A',  'S',  // 0x18: [ ], enter, left control
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, // 0x20: ;
    0xDE, 0xC0, 0xA0, 0xDC, 'Z',  'X',  'C',  'V',  // 0x28: ' `, left shift, backslash
    'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0xA1, 0,    // 0x30: , . /, right shift
    0xA4, 0x20, 0x14,                               // 0x38: left alt, space, caps lock
};
// clang-format on

// The spacing accent that a dead key stands for, by its keysym's offset from dead_grave.
constexpr uint16_t kDeadAccents[] = {
    0x0060, 0x00B4, 0x005E, 0x007E, 0x00AF, 0x02D8, 0x02D9, // grave to abovedot
    0x00A8, 0x02DA, 0x02DD, 0x02C7, 0x00B8, 0x02DB,         // diaeresis to ogonek
};

// Keysyms outside Latin-1 and the Unicode range that European layouts put on the main
// block's first two levels.
struct KeysymCharacter {
    uint16_t keysym;
    uint16_t character;
};
constexpr KeysymCharacter kOtherKeysyms[] = {
    {0x13BC, 0x0152}, {0x13BD, 0x0153}, {0x13BE, 0x0178}, // OE, oe, Ydiaeresis (Latin-9)
    {0x01A1, 0x0104}, {0x01A3, 0x0141}, {0x01A6, 0x015A}, {0x01AC, 0x0179}, {0x01AF, 0x017B},
    {0x01B1, 0x0105}, {0x01B3, 0x0142}, {0x01B6, 0x015B}, {0x01BC, 0x017A}, {0x01BF, 0x017C},
    {0x01C6, 0x0106}, {0x01CA, 0x0118}, {0x01D1, 0x0143}, {0x01E6, 0x0107}, {0x01EA, 0x0119},
    {0x01F1, 0x0144}, // Polish letters (Latin-2)
    {0x01A9, 0x0160}, {0x01AE, 0x017D}, {0x01B9, 0x0161}, {0x01BE, 0x017E}, {0x01C8, 0x010C},
    {0x01E8, 0x010D}, {0x01CF, 0x010E}, {0x01EF, 0x010F}, {0x01CC, 0x011A}, {0x01EC, 0x011B},
    {0x01D2, 0x0147}, {0x01F2, 0x0148}, {0x01D8, 0x0158}, {0x01F8, 0x0159}, {0x01AB, 0x0164},
    {0x01BB, 0x0165}, {0x01D9, 0x016E}, {0x01F9, 0x016F}, // Czech and Slovak letters
    {0x20AC, 0x20AC},                                     // the euro sign
};

uint32_t keysymCharacter(KeySym keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return static_cast<uint32_t>(keysym); // Latin-1 keysyms are their characters
    }
    if (keysym >= 0x01000000 && keysym <= 0x0110FFFF) {
        return static_cast<uint32_t>(keysym - 0x01000000);
    }
    if (keysym >= XK_dead_grave && keysym <= XK_dead_ogonek) {
        return kDeadAccents[keysym - XK_dead_grave];
    }
    for (const KeysymCharacter& row : kOtherKeysyms) {
        if (row.keysym == keysym) {
            return row.character;
        }
    }
    return 0;
}

void encodeUtf8(uint32_t c, char (&out)[KeyCharacters::kSize]) {
    int n = 0;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
        // a control character, or none: the key types nothing to show
    } else if (c < 0x80) {
        out[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
        out[n++] = static_cast<char>(0xC0 | (c >> 6));
        out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out[n++] = static_cast<char>(0xE0 | (c >> 12));
        out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out[n++] = static_cast<char>(0xF0 | (c >> 18));
        out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    out[n] = '\0';
}

// A layout's identity: the keymap's symbols name (an atom, the same for the same layouts)
// and the active group, odd so that it is never 0.
constexpr int kGroupShift = 1;
constexpr int kAtomShift = 3;

KeyboardLayout identity(Atom symbols, int group) {
    return (static_cast<KeyboardLayout>(symbols) << kAtomShift) |
           (static_cast<KeyboardLayout>(group & 3) << kGroupShift) | 1;
}
Atom identityAtom(KeyboardLayout layout) {
    return static_cast<Atom>(layout >> kAtomShift);
}
int identityGroup(KeyboardLayout layout) {
    return static_cast<int>((layout >> kGroupShift) & 3);
}

// The keymap last read, for the symbols name it was read under. Interface thread only.
struct KeymapCache {
    Atom symbols = None;
    XkbDescPtr map = nullptr;
};
KeymapCache cache;

bool xkbReady(::Display* display) {
    static const bool ready = [display] {
        int opcode = 0;
        int event = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        return XkbQueryExtension(display, &opcode, &event, &error, &major, &minor) != 0;
    }();
    return ready;
}

Atom symbolsName(::Display* display) {
    XkbDescPtr names = XkbAllocKeyboard();
    if (!names) {
        return None;
    }
    Atom symbols = None;
    if (XkbGetNames(display, XkbSymbolsNameMask, names) == Success && names->names) {
        symbols = names->names->symbols;
    }
    XkbFreeKeyboard(names, 0, True);
    return symbols;
}

// The keymap in force when it is still the one `layout` was taken from; null otherwise.
XkbDescPtr keymapOf(KeyboardLayout layout) {
    ::Display* display = x11::interfaceDisplay();
    if (!display || layout == 0 || !xkbReady(display)) {
        return nullptr;
    }
    const Atom wanted = identityAtom(layout);
    if (cache.map && cache.symbols == wanted) {
        return cache.map;
    }
    const Atom current = symbolsName(display);
    if (current != wanted) {
        return nullptr; // that layout is no longer loaded
    }
    XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!map) {
        return nullptr;
    }
    if (cache.map) {
        XkbFreeKeyboard(cache.map, 0, True);
    }
    cache.map = map;
    cache.symbols = current;
    return map;
}

// The group of `keycode` that `group` selects, as XKB folds a group the key lacks.
int effectiveGroup(XkbDescPtr map, int keycode, int group) {
    const int groups = XkbKeyNumGroups(map, keycode);
    if (groups <= 0) {
        return -1;
    }
    if (group < groups) {
        return group;
    }
    const unsigned char info = XkbKeyGroupInfo(map, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange: {
        const int redirected = XkbOutOfRangeGroupNumber(info);
        return redirected < groups ? redirected : 0;
    }
    default:
        return group % groups;
    }
}

// The level that Shift alone selects in the key's type; 0 when Shift changes nothing.
int shiftLevel(XkbKeyTypePtr type) {
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (entry.active && entry.mods.mask == ShiftMask) {
            return entry.level;
        }
    }
    return 0;
}

KeySym levelKeysym(XkbDescPtr map, int keycode, int group, int level) {
    if (level >= XkbKeyGroupWidth(map, keycode, group)) {
        return NoSymbol;
    }
    return XkbKeySymEntry(map, keycode, level, group);
}

} // namespace

KeyboardLayout activeKeyboardLayout() {
    ::Display* display = x11::interfaceDisplay();
    if (!display || !xkbReady(display)) {
        return 0;
    }
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return 0;
    }
    return identity(symbolsName(display), state.group);
}

int layoutVirtualKey(KeyboardLayout, int scanCode) {
    if (scanCode <= 0 || scanCode >= static_cast<int>(sizeof kUsVirtualKeys)) {
        return 0;
    }
    return kUsVirtualKeys[scanCode];
}

KeyCharacters layoutKeyCharacters(KeyboardLayout layout, int scanCode) {
    KeyCharacters characters;
    XkbDescPtr map = keymapOf(layout);
    const int keycode = scanCode + kEvdevOffset;
    if (!map || layoutVirtualKey(layout, scanCode) == 0 || keycode < map->min_key_code ||
        keycode > map->max_key_code) {
        return characters;
    }
    const int group = effectiveGroup(map, keycode, identityGroup(layout));
    if (group < 0) {
        return characters;
    }
    const KeySym plain = levelKeysym(map, keycode, group, 0);
    const KeySym shifted =
        levelKeysym(map, keycode, group, shiftLevel(XkbKeyKeyType(map, keycode, group)));
    encodeUtf8(keysymCharacter(plain), characters.plain);
    encodeUtf8(keysymCharacter(shifted), characters.shifted);
    KeySym lower = NoSymbol;
    KeySym upper = NoSymbol;
    XConvertCase(plain, &lower, &upper);
    characters.letter = lower != upper && plain == lower && shifted == upper;
    return characters;
}

} // namespace platform
