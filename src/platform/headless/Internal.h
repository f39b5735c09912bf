// Shared between the headless platform's own files; not for tests.
#pragma once

#include "platform/Window.h"

namespace headless::internal {

// Adds `area` to the pending paint area of a headless editor window; other handles are
// ignored.
void markWindowInvalid(platform::WindowHandle window, const platform::Rect& area);

} // namespace headless::internal
