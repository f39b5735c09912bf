// Decoding the editor's artwork: the BMP files that the builds without a resource section
// (headless, x11) carry as bytes. Only what the artwork uses: uncompressed 24- and 32-bit
// rows, bottom-up or top-down.
//
// Threads: any; no state.
#pragma once

#include "platform/Graphics.h"

#include <cstddef>
#include <vector>

namespace platform {

struct DecodedBitmap {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels; // row by row from the top
};

// The image in a BMP file held in memory; an empty image when it is not one we read.
DecodedBitmap decodeBmp(const unsigned char* data, size_t size);

} // namespace platform
