// The GDI objects behind platform::Image and platform::Canvas, shared by the win32 files.
#pragma once

#include "platform/Graphics.h"

#include <windows.h>

namespace platform {

struct Image::Impl {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    unsigned char* bits = nullptr;
    int stride = 0;
    int bytesPerPixel = 0;
    bool bottomUp = true;
};

struct Canvas::Impl {
    HDC dc = nullptr;
    bool memoryDc = false;       // made by the canvas: deleted with it
    HWND releaseTo = nullptr;    // a window DC: released with the canvas
    HGDIOBJ oldBitmap = nullptr; // what the memory DC held before
    HPEN pen = nullptr;
    HGDIOBJ oldPen = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    Font fontSpec;
    bool fontSymbol = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();
};

} // namespace platform
