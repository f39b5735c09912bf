// The editor's six bitmaps: their resource numbers, file names and sizes, and the painters
// that draw them. The pictures are fixed by the program alone (no randomness, no clock), so
// the committed files can be compared with a fresh drawing byte for byte.
//
// The painters place the panel's details from the parameter groups' own layouts (the
// computer keys, the knobs, displays, menus, switches and assignment buttons, the piano's
// sections), so the artwork lines up with the controls drawn over it.
#pragma once

#include "Image.h"

#include <cstdint>
#include <vector>

namespace artwork {

struct BitmapFile {
    int id;           // resource number
    const char* file; // name under resources/
    int width;
    int height;
};

constexpr int kBitmapCount = 6;
extern const BitmapFile kBitmapFiles[kBitmapCount];

// Where the plug-in lays out its groups, in editor pixels.
constexpr int kPianoX = 26;
constexpr int kPianoY = 190;
constexpr int kKeyboardX = 121;
constexpr int kKeyboardY = 26;

Image drawBackground(); // 128
Image drawKnobFace();   // 129
Image drawKnobHandle(); // 130
Image drawKeyTop();     // 131
Image drawKeyBottom();  // 132
Image drawSwitch();     // 140

// The picture of resource `id`, or an empty image for an unknown number.
Image drawBitmap(int id);
// The BMP file of resource `id`; empty for an unknown number.
std::vector<uint8_t> bitmapFile(int id);

} // namespace artwork
