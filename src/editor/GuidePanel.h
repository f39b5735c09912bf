// A passive view: for the panel's "titleL" it paints the quick guide, for "titleR" the
// legend of the mouse-axis menus, and for any other parameter (the computer keys' one-pixel
// assignment items) nothing. Clicks on it do nothing.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"

namespace editor {

constexpr int32_t kQuickGuideTag = 133;
constexpr int32_t kAxisLegendTag = 134;
constexpr kit::Colour kGuideTextColour{122, 122, 122};

class GuidePanel : public kit::Control {
public:
    GuidePanel(const kit::Rect& size, kit::ControlListener* listener, int32_t tag);

protected:
    void paint(kit::DrawContext& context) override;
};

} // namespace editor
