#include "groups/ParamDescriptor.h"

#include <thread>

namespace groups {

void copyDescriptorText(char* target, const char* source) {
    int n = 0;
    if (source) {
        while (n < kDescriptorTextSize - 1 && source[n] != '\0') {
            target[n] = source[n];
            ++n;
        }
    }
    target[n] = '\0';
}

namespace {

// The bytes of `name` and `text` are shared with readers on other threads, so each is accessed
// whole as an atomic. A byte stored with release carries the writer's odd version with it, and the
// reader's second look at the version comes after its acquire loads: so a reader that saw any byte
// of a write in progress also sees the version changed. (On x86 both are plain moves.)
char loadByte(const char& c) {
    return __atomic_load_n(&c, __ATOMIC_ACQUIRE);
}
void storeByte(char& c, char value) {
    __atomic_store_n(&c, value, __ATOMIC_RELEASE);
}

} // namespace

void ParamDescriptor::writeShared(char (&field)[kDescriptorTextSize], const char* source) {
    uint32_t version = nameVersion.load(std::memory_order_relaxed);
    while ((version & 1) != 0 ||
           !nameVersion.compare_exchange_weak(version, version + 1, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
        // Another writer is storing its few dozen bytes; writers never run on the audio
        // thread, so this one may give up its time slice.
        std::this_thread::yield();
        version = nameVersion.load(std::memory_order_relaxed);
    }
    int n = 0;
    if (source) {
        for (; n < kDescriptorTextSize - 1 && source[n] != '\0'; ++n) {
            storeByte(field[n], source[n]);
        }
    }
    for (; n < kDescriptorTextSize; ++n) {
        storeByte(field[n], '\0');
    }
    nameVersion.store(version + 2, std::memory_order_release);
}

void ParamDescriptor::readShared(const char (&field)[kDescriptorTextSize], char* target,
                                 int size) const {
    if (!target || size <= 0) {
        return;
    }
    const int count = size < kDescriptorTextSize ? size : kDescriptorTextSize;
    for (;;) {
        const uint32_t before = nameVersion.load(std::memory_order_acquire);
        if ((before & 1) != 0) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            target[i] = loadByte(field[i]);
        }
        if (nameVersion.load(std::memory_order_relaxed) == before) {
            break;
        }
    }
    target[count - 1] = '\0';
}

ParamDescriptor& ParamDescriptor::set(int32_t newKind, int32_t newX, int32_t newY,
                                      const char* newName, const char* newText, int32_t newCode,
                                      int32_t newWidth, int32_t newHeight, int32_t newLink) {
    setName(newName);
    setLabel(newText);
    kind = newKind;
    code = newCode;
    link.store(newLink, std::memory_order_relaxed);
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    return *this;
}

} // namespace groups
