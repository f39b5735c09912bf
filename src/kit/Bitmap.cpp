/*
 * Loads the resource's image once at construction; whichever release drops the count to zero
 * deletes the bitmap.
 */
#include "kit/Bitmap.h"

namespace kit {

Bitmap::Bitmap(int resourceId)
    : resource(resourceId), image(platform::Image::fromResource(resourceId)) {}

void Bitmap::release() {
    if (--references == 0) {
        delete this;
    }
}

} // namespace kit
