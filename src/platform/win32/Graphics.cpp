// GDI drawing: images are DIB sections (loaded from the module's bitmap resources with
// LR_CREATEDIBSECTION, or made blank), canvases are device contexts: a memory DC with an
// image selected, a window's DC, or the DC of a paint message.
#include "platform/Graphics.h"
#include "platform/PixelRules.h"

#include "platform/Module.h"
#include "platform/win32/CanvasImpl.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

Image::Image(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

Image::~Image() {
    if (self && self->bitmap) {
        DeleteObject(self->bitmap);
    }
}

namespace {

bool describe(Image::Impl& impl) {
    DIBSECTION section{};
    if (GetObjectA(impl.bitmap, sizeof(section), &section) != sizeof(section)) {
        return false;
    }
    impl.width = section.dsBm.bmWidth;
    impl.height = section.dsBm.bmHeight;
    impl.bits = static_cast<unsigned char*>(section.dsBm.bmBits);
    impl.stride = section.dsBm.bmWidthBytes;
    impl.bytesPerPixel = section.dsBm.bmBitsPixel / 8;
    impl.bottomUp = section.dsBmih.biHeight > 0;
    return impl.bits && (impl.bytesPerPixel == 3 || impl.bytesPerPixel == 4);
}

} // namespace

std::unique_ptr<Image> Image::fromResource(int resourceId) {
    // The image exists before the bitmap, so that running out of memory leaks no GDI object;
    // the image's destructor deletes the bitmap on every path below.
    std::unique_ptr<Image> image(new Image(std::make_unique<Impl>()));
    HINSTANCE module = static_cast<HINSTANCE>(moduleHandle());
    image->self->bitmap = static_cast<HBITMAP>(
        LoadImageA(module, MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!image->self->bitmap || !describe(*image->self) || image->self->width <= 0 ||
        image->self->height <= 0) {
        return nullptr;
    }
    return image;
}

std::unique_ptr<Image> Image::blank(int width, int height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::unique_ptr<Image> image(new Image(std::make_unique<Impl>())); // before the bitmap
    Impl& impl = *image->self;
    void* bits = nullptr;
    impl.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!impl.bitmap || !describe(impl)) {
        return nullptr;
    }
    std::memset(impl.bits, 0xFF, static_cast<size_t>(impl.stride) * impl.height);
    return image;
}

int Image::width() const {
    return self->width;
}
int Image::height() const {
    return self->height;
}
void* Image::nativeHandle() const {
    return self->bitmap;
}

Colour Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= self->width || y >= self->height) {
        return {};
    }
    GdiFlush();
    const int row = self->bottomUp ? self->height - 1 - y : y;
    const unsigned char* p =
        self->bits + static_cast<size_t>(row) * self->stride + x * self->bytesPerPixel;
    return Colour{p[2], p[1], p[0]};
}

Canvas::Impl::~Impl() {
    if (oldPen) {
        SelectObject(dc, oldPen);
    }
    if (pen) {
        DeleteObject(pen);
    }
    if (oldFont) {
        SelectObject(dc, oldFont);
    }
    if (font) {
        DeleteObject(font);
    }
    if (oldBitmap) {
        SelectObject(dc, oldBitmap);
    }
    if (memoryDc) {
        DeleteDC(dc);
    } else if (releaseTo) {
        ReleaseDC(releaseTo, dc);
    }
}

Canvas::Canvas(Image& target) : self(std::make_unique<Impl>()) {
    self->dc = CreateCompatibleDC(nullptr);
    self->memoryDc = true;
    if (self->dc) {
        self->oldBitmap = SelectObject(self->dc, target.impl().bitmap);
    }
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
Canvas::~Canvas() = default;

void Canvas::setLineColour(Colour colour) {
    if (!self->dc) {
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(colour.red, colour.green, colour.blue));
    if (!pen) {
        return;
    }
    HGDIOBJ previous = SelectObject(self->dc, pen);
    if (!self->oldPen) {
        self->oldPen = previous;
    } else {
        DeleteObject(previous);
    }
    self->pen = pen;
}

void Canvas::moveTo(int x, int y) {
    if (self->dc) {
        MoveToEx(self->dc, x, y, nullptr);
    }
}

void Canvas::lineTo(int x, int y) {
    if (self->dc) {
        LineTo(self->dc, x, y);
    }
}

void Canvas::fillRect(const Rect& area, Colour colour) {
    if (!self->dc) {
        return;
    }
    RECT r{area.left, area.top, area.right, area.bottom};
    HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    FillRect(self->dc, &r, brush);
    DeleteObject(brush);
}

void Canvas::frameRect(const Rect& area, Colour colour) {
    if (!self->dc) {
        return;
    }
    RECT r{area.left, area.top, area.right, area.bottom};
    HBRUSH brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
    FrameRect(self->dc, &r, brush);
    DeleteObject(brush);
}

void Canvas::drawText(const char* text, const Rect& area, const Font& font, Colour colour,
                      TextAlign align, bool opaque, Colour background) {
    if (!self->dc || !text) {
        return;
    }
    const bool symbol = font.face && std::strcmp(font.face, "Symbol") == 0;
    const bool sameFont = self->font && font.height == self->fontSpec.height &&
                          font.bold == self->fontSpec.bold &&
                          font.italic == self->fontSpec.italic &&
                          font.underline == self->fontSpec.underline && symbol == self->fontSymbol;
    if (!sameFont) {
        // A negative height asks for the characters' height, not the cell's: "Arial, 9
        // pixels" means letters 9 pixels tall.
        HFONT made = CreateFontA(
            -font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
            FALSE, symbol ? SYMBOL_CHARSET : ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
            DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, symbol ? "Symbol" : "Arial");
        if (made) {
            HGDIOBJ previous = SelectObject(self->dc, made);
            if (!self->oldFont) {
                self->oldFont = previous;
            } else {
                DeleteObject(previous);
            }
            self->font = made;
            self->fontSpec = font;
            self->fontSymbol = symbol;
        }
    }
    if (opaque) {
        fillRect(area, background);
    }
    SetBkMode(self->dc, TRANSPARENT);
    SetTextColor(self->dc, RGB(colour.red, colour.green, colour.blue));
    RECT r{area.left, area.top, area.right, area.bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
    format |=
        align == TextAlign::kLeft ? DT_LEFT : (align == TextAlign::kRight ? DT_RIGHT : DT_CENTER);
    if (symbol) {
        // The symbol font's glyphs sit at the byte values themselves.
        DrawTextA(self->dc, text, -1, &r, format);
        return;
    }
    // Texts are UTF-8 and drawn as Unicode, so that every character (the trademark sign, a
    // keyboard layout's letters) shows whatever the system's code page.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return;
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    DrawTextW(self->dc, wide.c_str(), length - 1, &r, format);
}

void Canvas::blit(const Image& source, int sourceX, int sourceY, const Rect& target, RasterOp op) {
    if (!self->dc) {
        return;
    }
    Rect area = target;
    if (!clipToSource(area, sourceX, sourceY, source.width(), source.height())) {
        return;
    }
    const int left = area.left;
    const int top = area.top;
    const int right = area.right;
    const int bottom = area.bottom;
    HDC from = CreateCompatibleDC(self->dc);
    if (!from) {
        return;
    }
    HGDIOBJ previous = SelectObject(from, source.impl().bitmap);
    BitBlt(self->dc, left, top, right - left, bottom - top, from, sourceX, sourceY,
           op == RasterOp::kAnd ? SRCAND : SRCCOPY);
    SelectObject(from, previous);
    DeleteDC(from);
}

} // namespace platform
