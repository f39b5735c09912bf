// Keyboard layouts from XKB. A key's virtual-key code names its place (X keycodes follow
// the physical keys), so the codes come from a fixed table of the US placement; the
// characters come from the keymap in force, in its active group, so that the legends follow
// the layout the user types with. The key watch reads them on its own connection whenever
// they change (see Published.h); the platform calls only load what it published.
#include "platform/KeyboardLayout.h"

#include "platform/x11/KeysymUnicode.h"
#include "platform/x11/Published.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>
#include <memory>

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

KeyCharacters keyCharacters(XkbDescPtr map, int keycode, int activeGroup) {
    KeyCharacters characters;
    if (keycode < map->min_key_code || keycode > map->max_key_code) {
        return characters;
    }
    const int group = effectiveGroup(map, keycode, activeGroup);
    if (group < 0) {
        return characters;
    }
    const KeySym plain = levelKeysym(map, keycode, group, 0);
    const KeySym shifted =
        levelKeysym(map, keycode, group, shiftLevel(XkbKeyKeyType(map, keycode, group)));
    encodeUtf8(x11::keysymCharacter(plain), characters.plain);
    encodeUtf8(x11::keysymCharacter(shifted), characters.shifted);
    KeySym lower = NoSymbol;
    KeySym upper = NoSymbol;
    XConvertCase(plain, &lower, &upper);
    characters.letter = lower != upper && plain == lower && shifted == upper;
    return characters;
}

constexpr int kScanCodeCount = sizeof kUsVirtualKeys;

// One layout as the watch read it: the keymap's name, the group, and what each key of the
// main block types. Published layouts are never changed or freed, so a reader holding one
// needs no lock; they are few (one per keymap and group the user has had in force).
struct Layout {
    KeyboardLayout identity = 0;
    Atom symbols = None;
    int group = 0;
    KeyCharacters keys[kScanCodeCount] = {};
    const Layout* older = nullptr;

    bool sameAs(const Layout& other) const {
        if (symbols != other.symbols || group != other.group) {
            return false;
        }
        for (int k = 0; k < kScanCodeCount; ++k) {
            const KeyCharacters& a = keys[k];
            const KeyCharacters& b = other.keys[k];
            if (std::strcmp(a.plain, b.plain) != 0 || std::strcmp(a.shifted, b.shifted) != 0 ||
                a.letter != b.letter) {
                return false;
            }
        }
        return true;
    }
};

// Every layout published, newest first; identities count up from 1. A layout stays for the
// library's life, since an instance may ask for the characters of one it saw earlier; they
// go when the host unloads the library, when no instance and no watch is left to read them.
std::atomic<const Layout*> newestLayout{nullptr};
struct PublishedLayouts {
    ~PublishedLayouts() {
        const Layout* l = newestLayout.exchange(nullptr, std::memory_order_acquire);
        while (l) {
            const Layout* older = l->older;
            delete l;
            l = older;
        }
    }
} publishedLayouts;
std::atomic<KeyboardLayout> activeLayout{0};

const Layout* findLayout(KeyboardLayout identity) {
    for (const Layout* l = newestLayout.load(std::memory_order_acquire); l; l = l->older) {
        if (l->identity == identity) {
            return l;
        }
    }
    return nullptr;
}

Atom symbolsName(::Display* display, XkbDescPtr map) {
    if (XkbGetNames(display, XkbSymbolsNameMask, map) != Success || !map->names) {
        return None;
    }
    return map->names->symbols;
}

} // namespace

} // namespace platform

namespace x11 {

void publishKeyboardLayout(::Display* display) {
    using platform::Layout;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return;
    }
    XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!map) {
        return;
    }
    auto layout = std::make_unique<Layout>();
    layout->symbols = platform::symbolsName(display, map);
    layout->group = state.group;
    for (int scan = 1; scan < platform::kScanCodeCount; ++scan) {
        if (platform::kUsVirtualKeys[scan] != 0) {
            layout->keys[scan] =
                platform::keyCharacters(map, scan + platform::kEvdevOffset, state.group);
        }
    }
    XkbFreeKeyboard(map, 0, True);

    const Layout* newest = platform::newestLayout.load(std::memory_order_acquire);
    for (const Layout* l = newest; l; l = l->older) {
        if (l->sameAs(*layout)) {
            platform::activeLayout.store(l->identity, std::memory_order_release);
            return;
        }
    }
    layout->identity = newest ? newest->identity + 1 : 1;
    layout->older = newest;
    const Layout* published = layout.release();
    platform::newestLayout.store(published, std::memory_order_release);
    platform::activeLayout.store(published->identity, std::memory_order_release);
}

} // namespace x11

namespace platform {

KeyboardLayout activeKeyboardLayout() {
    return activeLayout.load(std::memory_order_acquire);
}

int layoutVirtualKey(KeyboardLayout, int scanCode) {
    if (scanCode <= 0 || scanCode >= kScanCodeCount) {
        return 0;
    }
    return kUsVirtualKeys[scanCode];
}

KeyCharacters layoutKeyCharacters(KeyboardLayout layout, int scanCode) {
    const Layout* found = layout != 0 ? findLayout(layout) : nullptr;
    if (!found || layoutVirtualKey(layout, scanCode) == 0) {
        return {};
    }
    return found->keys[scanCode];
}

} // namespace platform
