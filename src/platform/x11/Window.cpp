// PLACEHOLDER (skeleton): replaced by the x11 editor work before anything lands.
#include "platform/Window.h"

namespace platform {
void invalidateRect(WindowHandle, const Rect&, bool) {}
} // namespace platform
