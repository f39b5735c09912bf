// PLACEHOLDER (skeleton): replaced by the x11 editor work before anything lands.
#include "platform/Graphics.h"

namespace platform {
struct Image::Impl {};
struct Canvas::Impl {};
std::unique_ptr<Image> Image::fromResource(int) {
    return nullptr;
}
std::unique_ptr<Image> Image::blank(int, int) {
    return nullptr;
}
Image::Image(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
Image::~Image() = default;
int Image::width() const {
    return 0;
}
int Image::height() const {
    return 0;
}
void* Image::nativeHandle() const {
    return nullptr;
}
Colour Image::pixel(int, int) const {
    return {};
}
Canvas::Canvas(Image&) : self(std::make_unique<Impl>()) {}
Canvas::Canvas(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
Canvas::~Canvas() = default;
void Canvas::setLineColour(Colour) {}
void Canvas::moveTo(int, int) {}
void Canvas::lineTo(int, int) {}
void Canvas::fillRect(const Rect&, Colour) {}
void Canvas::frameRect(const Rect&, Colour) {}
void Canvas::drawText(const char*, const Rect&, const Font&, Colour, TextAlign, bool, Colour) {}
void Canvas::blit(const Image&, int, int, const Rect&, RasterOp) {}
} // namespace platform
