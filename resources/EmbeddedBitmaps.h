// The editor's bitmaps as bytes compiled into the program, for the headless build, which
// has no resource section: each is the whole BMP file, exactly as committed under
// resources/ and as the Windows build compiles it into zabrin.dll.
//
// Threads: constant data; any thread may read it.
#pragma once

#include <cstddef>

namespace resources {

struct Blob {
    const unsigned char* data;
    size_t size;
};

// The BMP file of resource number `id` (128, 129, 130, 131, 132 or 140); an empty Blob
// (null, 0) for any other number.
Blob bitmapResource(int id);

} // namespace resources
