// The character keys' places on the keyboard, and their codes and legends in the layout in
// force.
#include "groups/QwertyGroup.h"

#include <cstdint>
#include <cstring>

namespace groups {

namespace {

// Set-1 scan codes of the keys' places, in key order; 0 for the keys that keep their codes
// (back space, tab, caps lock, enter, the shifts, controls and alts, space and the arrows),
// whose codes name the key and not a character.
// clang-format off
constexpr uint8_t kScanCodes[] = {
    0x29, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0,
    0,    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x2B,
    0,    0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0,
    0,    0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0, 0,
    0,    0,    0,    0,    0,    0,    0,    0,
};
// clang-format on
static_assert(sizeof(kScanCodes) == QwertyGroup::kKeyCount, "one scan code per key");

} // namespace

int QwertyGroup::scanCode(int key) {
    return key >= 0 && key < kKeyCount ? kScanCodes[key] : 0;
}

void QwertyGroup::setKeyLegends(int key, const char* name, const char* text) {
    ParamDescriptor& d = descriptor(key);
    d.setName(name);
    d.setLabel(text);
}

bool QwertyGroup::followLayout(platform::KeyboardLayout layout) {
    bool changed = false;
    for (int k = 0; k < kKeyCount; ++k) {
        const int scan = scanCode(k);
        if (scan == 0) {
            continue;
        }
        const HomeKey home = homeKey(k);
        const int virtualKey = platform::layoutVirtualKey(layout, scan);
        const int32_t code = virtualKey != 0 ? virtualKey : home.code;
        const platform::KeyCharacters typed = platform::layoutKeyCharacters(layout, scan);
        const char* name = home.name;
        const char* text = home.text;
        if (virtualKey != 0 && typed.plain[0] != '\0') {
            // A letter key shows its capital alone, as the keycaps do; any other key shows
            // what Shift types over what it types alone.
            name = typed.letter ? "" : typed.shifted;
            text = typed.letter ? typed.shifted : typed.plain;
        }
        ParamDescriptor& d = descriptor(k);
        if (d.virtualKey() != code || std::strcmp(d.name, name) != 0 ||
            std::strcmp(d.text, text) != 0) {
            d.code = code;
            setKeyLegends(k, name, text);
            changed = true;
        }
    }
    return changed;
}

} // namespace groups
