// PLACEHOLDER (skeleton): replaced by the x11 input work before anything lands.
#include "platform/KeyboardLayout.h"

namespace platform {
KeyboardLayout activeKeyboardLayout() {
    return 0;
}
int layoutVirtualKey(KeyboardLayout, int) {
    return 0;
}
KeyCharacters layoutKeyCharacters(KeyboardLayout, int) {
    return {};
}
} // namespace platform
