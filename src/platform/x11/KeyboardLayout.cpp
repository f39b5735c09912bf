// Keyboard layouts from XKB, read with libxkbcommon. A key's virtual-key code names its
// place (X keycodes follow the physical keys), so the codes come from a fixed table of the US
// placement; the characters come from the keymap in force, in its active group, so that the
// legends follow the layout the user types with. The key watch reads them on its own
// connection whenever they change (see Published.h); the platform calls only load what it
// published.
#include "platform/KeyboardLayout.h"

#include "platform/x11/KeysymUnicode.h"
#include "platform/x11/Published.h"

#include <xkbcommon/xkbcommon-x11.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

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

// The level that Shift alone selects for `keycode` in `layout`; 0 when Shift changes nothing.
xkb_level_index_t shiftLevel(xkb_keymap* map, xkb_keycode_t keycode, xkb_layout_index_t layout) {
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(map, XKB_MOD_NAME_SHIFT);
    if (shift == XKB_MOD_INVALID) {
        return 0;
    }
    const xkb_mod_mask_t shiftMask = xkb_mod_mask_t{1} << shift;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(map, keycode, layout);
    for (xkb_level_index_t level = 1; level < levels; ++level) {
        xkb_mod_mask_t masks[16];
        const size_t count =
            xkb_keymap_key_get_mods_for_level(map, keycode, layout, level, masks, std::size(masks));
        for (size_t i = 0; i < count; ++i) {
            if (masks[i] == shiftMask) {
                return level;
            }
        }
    }
    return 0;
}

xkb_keysym_t levelKeysym(xkb_keymap* map, xkb_keycode_t keycode, xkb_layout_index_t layout,
                         xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(map, keycode, layout, level, &syms);
    return count >= 1 ? syms[0] : XKB_KEY_NoSymbol;
}

KeyCharacters keyCharacters(xkb_keymap* map, xkb_state* state, xkb_keycode_t keycode) {
    KeyCharacters characters;
    // The key's own group for the active one (a key with fewer groups folds it as XKB says).
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state, keycode);
    if (layout == XKB_LAYOUT_INVALID) {
        return characters;
    }
    const xkb_keysym_t plain = levelKeysym(map, keycode, layout, 0);
    const xkb_keysym_t shifted =
        levelKeysym(map, keycode, layout, shiftLevel(map, keycode, layout));
    encodeUtf8(x11::keysymCharacter(plain), characters.plain);
    encodeUtf8(x11::keysymCharacter(shifted), characters.shifted);
    const xkb_keysym_t lower = xkb_keysym_to_lower(plain);
    const xkb_keysym_t upper = xkb_keysym_to_upper(plain);
    characters.letter = lower != upper && plain == lower && shifted == upper;
    return characters;
}

constexpr int kScanCodeCount = sizeof kUsVirtualKeys;

// One layout as the watch read it: the keymap's name, the group, and what each key of the
// main block types. Published layouts are never changed or freed, so a reader holding one
// needs no lock; they are few (one per keymap and group the user has had in force).
struct Layout {
    KeyboardLayout identity = 0;
    std::string name; // the keymap's group names, one a line
    int group = 0;
    KeyCharacters keys[kScanCodeCount] = {};
    const Layout* older = nullptr;

    bool sameAs(const Layout& other) const {
        if (name != other.name || group != other.group) {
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

} // namespace

} // namespace platform

namespace x11 {

void publishKeyboardLayout(xcb_connection_t* connection, int32_t device) {
    using platform::Layout;
    // A context without include paths: the keymap comes whole from the server.
    std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(
        xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES |
                                                       XKB_CONTEXT_NO_ENVIRONMENT_NAMES)),
        xkb_context_unref);
    if (!context) {
        return;
    }
    std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> map(
        xkb_x11_keymap_new_from_device(context.get(), connection, device,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS),
        xkb_keymap_unref);
    if (!map) {
        return;
    }
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(
        xkb_x11_state_new_from_device(map.get(), connection, device), xkb_state_unref);
    if (!state) {
        return;
    }
    auto layout = std::make_unique<Layout>();
    const xkb_layout_index_t group =
        xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    // The names of all the keymap's groups: another keymap is another layout, even where
    // its active group types as one seen before.
    for (xkb_layout_index_t g = 0; g < xkb_keymap_num_layouts(map.get()); ++g) {
        const char* name = xkb_keymap_layout_get_name(map.get(), g);
        layout->name += name ? name : "";
        layout->name += '\n';
    }
    layout->group = static_cast<int>(group);
    for (int scan = 1; scan < platform::kScanCodeCount; ++scan) {
        if (platform::kUsVirtualKeys[scan] != 0) {
            layout->keys[scan] = platform::keyCharacters(
                map.get(), state.get(), static_cast<xkb_keycode_t>(scan + platform::kEvdevOffset));
        }
    }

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
