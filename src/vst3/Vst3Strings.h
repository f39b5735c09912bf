// Texts across the VST3 boundary: the interfaces carry names as UTF-16 (String128 and the
// UTF-16 fields of PClassInfoW), ours are UTF-8. Both directions are bounded by the
// destination, always terminate it, never split a character, and allocate nothing, so a
// wrapper may call them on any thread.
#pragma once

#include "Vst3Base.h"

#include <cstddef>

namespace vst3 {

// Writes `source` (UTF-8, null-terminated; null is empty) into `destination` as UTF-16,
// at most `capacity` units including the terminator. A character that does not fit whole is
// left out with everything after it; a malformed byte sequence becomes U+FFFD. Returns the
// units written before the terminator. Nothing is written when `capacity` is 0.
size_t utf8ToUtf16(const char* source, char16* destination, size_t capacity);

// Writes `source` (UTF-16, ending at its terminator or after `sourceCapacity` units) into
// `destination` as UTF-8, at most `capacity` bytes including the terminator. A lone
// surrogate becomes U+FFFD; a character that does not fit whole is left out with everything
// after it. Returns the bytes written before the terminator.
size_t utf16ToUtf8(const char16* source, size_t sourceCapacity, char* destination, size_t capacity);

template <size_t N>
size_t copyToString(char16 (&destination)[N], const char* source) {
    return utf8ToUtf16(source, destination, N);
}

template <size_t N, size_t M>
size_t copyFromString(char (&destination)[M], const char16 (&source)[N]) {
    return utf16ToUtf8(source, N, destination, M);
}

} // namespace vst3
