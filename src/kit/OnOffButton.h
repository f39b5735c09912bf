// A switch: a left (primary) click toggles its value between 0 and 1, draws the new state
// and then reports it, also a click whose button is up again before it is handled. Its
// bitmap holds the off image in the upper half and the on image in the lower half; the
// control is one half high. It counts as on when its value, truncated toward zero, is not 0.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"

namespace kit {

class OnOffButton : public Control {
public:
    OnOffButton(const Rect& size, ControlListener* listener, int32_t tag, Bitmap* background);

    void mouse(DrawContext& context, Point where) override;
    bool isOn() const;

protected:
    void paint(DrawContext& context) override;
};

} // namespace kit
