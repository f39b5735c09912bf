// Linux hosts read parameter names and labels as UTF-8, the plug-in's own encoding.
#include "platform/HostText.h"

#include <cstring>

namespace platform {

void toHostText(const char* utf8, char* target, int size) {
    if (!target || size <= 0) {
        return;
    }
    target[0] = '\0';
    if (!utf8) {
        return;
    }
    // Cut at a character boundary: a continuation byte never starts the cut-off part.
    int length = static_cast<int>(std::strlen(utf8));
    if (length > size - 1) {
        length = size - 1;
        while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(target, utf8, static_cast<size_t>(length));
    target[length] = '\0';
}

} // namespace platform
