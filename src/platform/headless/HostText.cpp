// Host texts without Windows: the UTF-8 bytes themselves, as Linux hosts read them.
#include "platform/HostText.h"

#include <algorithm>
#include <cstring>

namespace platform {

void toHostText(const char* utf8, char* target, int size) {
    if (!target || size <= 0) {
        return;
    }
    const char* text = utf8 ? utf8 : "";
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(target, text, length);
    target[length] = '\0';
}

} // namespace platform
