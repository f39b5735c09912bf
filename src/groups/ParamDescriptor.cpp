#include "groups/ParamDescriptor.h"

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

ParamDescriptor& ParamDescriptor::set(int32_t newKind, int32_t newX, int32_t newY,
                                      const char* newName, const char* newText, int32_t newCode,
                                      int32_t newWidth, int32_t newHeight, int32_t newLink) {
    copyDescriptorText(name, newName);
    copyDescriptorText(text, newText);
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
