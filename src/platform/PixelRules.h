// GDI's pixel rules, shared by the drawing layers that set pixels themselves (X11 and the
// headless build) and by the Windows one where it must clip before GDI does: which pixels
// a line covers, and how an image copy is clipped to its source.
//
// Threads: none of its own; pure functions.
#pragma once

#include "platform/Window.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

// Calls plot(x, y) for each pixel of the line from (x0, y0) towards (x1, y1), Bresenham's
// walk, the end point itself left out, as GDI's LineTo does.
template <class Plot>
void walkLine(int x0, int y0, int x1, int y1, Plot&& plot) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(x0, y0);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

// Narrows a copy of the source's pixels from (sourceX, sourceY) into `target` to the part
// that the source covers, so that nothing outside it is copied. Answers whether anything is
// left.
inline bool clipToSource(Rect& target, int& sourceX, int& sourceY, int sourceWidth,
                         int sourceHeight) {
    if (sourceX < 0) {
        target.left -= sourceX;
        sourceX = 0;
    }
    if (sourceY < 0) {
        target.top -= sourceY;
        sourceY = 0;
    }
    target.right = std::min(target.right, target.left + (sourceWidth - sourceX));
    target.bottom = std::min(target.bottom, target.top + (sourceHeight - sourceY));
    return target.right > target.left && target.bottom > target.top;
}

} // namespace platform
