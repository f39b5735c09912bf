// Points and rectangles in frame pixels (origin at the top left of the editor's background).
#pragma once

#include "platform/Window.h"

namespace kit {

struct Point {
    int x = 0;
    int y = 0;
};

// left <= x < right and top <= y < bottom are the pixels covered; a click counts as inside
// also on the right and bottom edges (see contains).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Edges included.
    bool contains(Point p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    bool intersects(const Rect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    platform::Rect toPlatform() const { return {left, top, right, bottom}; }
};

inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace kit
