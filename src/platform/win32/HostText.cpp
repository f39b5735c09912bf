// Host texts on Windows: UTF-8 through UTF-16 to the ANSI code page.
#include "platform/HostText.h"

#include <windows.h>

#include <algorithm>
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
    // Descriptor texts are at most 32 bytes: these buffers hold any of them whole.
    WCHAR wide[64];
    char ansi[128];
    const char* text = utf8;
    if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 64) > 0 &&
        WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr) > 0) {
        text = ansi;
    }
    // A text that is not UTF-8 (or too long to convert) goes on as its own bytes.
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(target, text, length);
    target[length] = '\0';
}

} // namespace platform
