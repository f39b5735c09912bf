// A bitmap of the kit: a bitmap resource of the module (or an image made from one), shared
// by reference count. It starts with one reference, owned by whoever made it; each control
// that shows it takes one more, and the last release deletes it. A resource that cannot be
// loaded gives a bitmap of width and height 0 that draws nothing.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "platform/Graphics.h"

#include <memory>

namespace kit {

class Bitmap {
public:
    explicit Bitmap(int resourceId);

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int width() const { return image ? image->width() : 0; }
    int height() const { return image ? image->height() : 0; }
    int resourceId() const { return resource; }
    void* nativeHandle() const { return image ? image->nativeHandle() : nullptr; }
    // The pixels, or null when the resource did not load.
    platform::Image* pixels() const { return image.get(); }

    void retain() { ++references; }
    // Drops one reference; the last one deletes the bitmap.
    void release();
    int referenceCount() const { return references; }

private:
    ~Bitmap() = default;

    int resource;
    std::unique_ptr<platform::Image> image;
    int references = 1;
};

} // namespace kit
