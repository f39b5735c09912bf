/*
 * Lists the six bitmaps' numbers, names and sizes, and turns a resource number into a picture by
 * calling its painter, then into BMP bytes.
 */
#include "Artwork.h"

namespace artwork {

const BitmapFile kBitmapFiles[kBitmapCount] = {
    {128, "background.bmp", 554, 250}, {129, "knobface.bmp", 23, 22},
    {130, "knobhandle.bmp", 5, 5},     {131, "keytop.bmp", 72, 68},
    {132, "keybottom.bmp", 72, 44},    {140, "switch.bmp", 12, 14},
};

Image drawBitmap(int id) {
    switch (id) {
    case 128:
        return drawBackground();
    case 129:
        return drawKnobFace();
    case 130:
        return drawKnobHandle();
    case 131:
        return drawKeyTop();
    case 132:
        return drawKeyBottom();
    case 140:
        return drawSwitch();
    default:
        return Image(0, 0, kBlack);
    }
}

std::vector<uint8_t> bitmapFile(int id) {
    Image image = drawBitmap(id);
    // An unknown number draws a 0 x 0 image, which yields an empty vector rather than a
    // header-only file.
    if (image.width() == 0)
        return {};
    return encodeBmp(image);
}

} // namespace artwork
