#include "platform/BmpFile.h"

#include <cstdint>

namespace platform {

namespace {

uint32_t readLe(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

} // namespace

DecodedBitmap decodeBmp(const unsigned char* data, size_t size) {
    constexpr size_t kFileHeader = 14;
    constexpr size_t kInfoHeader = 40;
    if (!data || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M') {
        return {};
    }
    const unsigned char* info = data + kFileHeader;
    const uint32_t pixelOffset = readLe(data + 10, 4);
    const int32_t width = static_cast<int32_t>(readLe(info + 4, 4));
    const int32_t rawHeight = static_cast<int32_t>(readLe(info + 8, 4));
    const uint32_t bitCount = readLe(info + 14, 2);
    const uint32_t compression = readLe(info + 16, 4);
    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        (bitCount != 24 && bitCount != 32) || (compression != 0 && compression != 3)) {
        return {};
    }
    const size_t bytesPerPixel = bitCount / 8;
    const size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~size_t{3};
    if (pixelOffset > size || (size - pixelOffset) / stride < static_cast<size_t>(height)) {
        return {};
    }
    DecodedBitmap bmp;
    bmp.width = width;
    bmp.height = static_cast<int>(height);
    bmp.pixels.resize(static_cast<size_t>(width) * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        const int sourceRow = topDown ? y : bmp.height - 1 - y;
        const unsigned char* row = data + pixelOffset + static_cast<size_t>(sourceRow) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + x * bytesPerPixel;
            bmp.pixels[static_cast<size_t>(y) * width + x] = Colour{p[2], p[1], p[0]};
        }
    }
    return bmp;
}

} // namespace platform
