// PLACEHOLDER (skeleton): replaced by the x11 editor work before anything lands.
#include "platform/ChildWindow.h"

namespace platform {
struct ChildWindow::Impl {};
std::unique_ptr<ChildWindow> ChildWindow::create(WindowHandle, const Rect&, WindowEvents&) {
    return nullptr;
}
ChildWindow::ChildWindow(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
ChildWindow::~ChildWindow() = default;
WindowHandle ChildWindow::handle() const {
    return nullptr;
}
std::unique_ptr<Canvas> ChildWindow::canvas() {
    return nullptr;
}
Point ChildWindow::cursor() const {
    return {};
}
int ChildWindow::popupMenu(Point, const char* const*, int, int) {
    return -1;
}
} // namespace platform
