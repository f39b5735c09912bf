/*
 * Converts text between UTF-8 and UTF-16 without allocating or sharing any state. utf8ToUtf16
 * reads one character at a time through decodeUtf8 and splits characters above U+FFFF into
 * surrogate pairs, while utf16ToUtf8 joins surrogate pairs and encodes each character as one to
 * four bytes. Both stop before the first character that would not fit whole and always write a
 * terminator.
 */
#include "Vst3Strings.h"

// The whole boundary is included here so that its layout checks run on every build,
// Windows ones included.
#include "Vst3Abi.h"

namespace vst3 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `s`; sets `length` to the bytes it took (at least 1).
char32_t decodeUtf8(const unsigned char* s, size_t& length) {
    const unsigned char lead = s[0];
    length = 1;
    int trailing = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        trailing = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        trailing = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        trailing = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return kReplacement;
    }
    for (int i = 1; i <= trailing; ++i) {
        // A terminator is not a continuation byte, so this never reads past the text.
        if ((s[i] & 0xC0) != 0x80) {
            // Only the bytes checked so far are consumed, so the offending byte is decoded again
            // as the next character.
            length = static_cast<size_t>(i);
            return kReplacement;
        }
        value = (value << 6) | (s[i] & 0x3F);
    }
    length = static_cast<size_t>(trailing) + 1;
    // Rejects overlong forms, values above U+10FFFF, and surrogates; C0 80 decodes to 0, below its
    // minimum 0x80, and becomes U+FFFD with length 2.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return kReplacement;
    }
    return value;
}

} // namespace

size_t utf8ToUtf16(const char* source, char16* destination, size_t capacity) {
    if (capacity == 0) {
        return 0;
    }
    size_t written = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    // A null source gives an empty result: only the terminator is written.
    while (s != nullptr && *s != 0) {
        size_t length = 0;
        const char32_t c = decodeUtf8(s, length);
        const size_t units = c >= 0x10000 ? 2 : 1;
        // One unit stays reserved for the terminator; with capacity 3 and written 1, a two-unit
        // character makes 3 and stops the loop.
        if (written + units >= capacity) {
            break;
        }
        if (units == 2) {
            // U+1F600 gives v 0xF600, so the units are 0xD83D and 0xDE00.
            const char32_t v = c - 0x10000;
            destination[written++] = static_cast<char16>(0xD800 + (v >> 10));
            destination[written++] = static_cast<char16>(0xDC00 + (v & 0x3FF));
        } else {
            destination[written++] = static_cast<char16>(c);
        }
        s += length;
    }
    destination[written] = 0;
    return written;
}

size_t utf16ToUtf8(const char16* source, size_t sourceCapacity, char* destination,
                   size_t capacity) {
    if (capacity == 0) {
        return 0;
    }
    size_t written = 0;
    for (size_t i = 0; source != nullptr && i < sourceCapacity && source[i] != 0; ++i) {
        char32_t c = source[i];
        // A high surrogate is joined only with a low surrogate inside sourceCapacity; otherwise it
        // falls through to U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < sourceCapacity && source[i + 1] >= 0xDC00 &&
            source[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        const size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // Reserves the terminator's byte, as the UTF-16 direction does.
        if (written + bytes >= capacity) {
            break;
        }
        auto put = [&](char32_t b) { destination[written++] = static_cast<char>(b); };
        if (bytes == 1) {
            put(c);
        } else if (bytes == 2) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3F));
        } else if (bytes == 3) {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | (c >> 18));
            put(0x80 | ((c >> 12) & 0x3F));
            put(0x80 | ((c >> 6) & 0x3F));
            put(0x80 | (c & 0x3F));
        }
    }
    destination[written] = 0;
    return written;
}

} // namespace vst3
