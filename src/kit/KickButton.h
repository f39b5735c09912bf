// A momentary button: 1 while the left (primary) mouse button holds it down with the
// pointer over it, 0 otherwise. It shows its bitmap from the offset, one image height lower
// while the value is not 0. A press reports 1; while the button is held it follows the
// pointer, reporting each change and keeping the host alive, then reports 0 once more at the
// release; the whole gesture is bracketed by beginEdit and endEdit of its tag. A press that
// is handled only after its button came up (a quick tap) reports 1 and then 0, and so does a
// press during which the host closes the editor: a piano key never keeps its note.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/Control.h"

namespace kit {

class KickButton : public Control {
public:
    KickButton(const Rect& size, ControlListener* listener, int32_t tag, int imageHeight,
               Bitmap* background, Point offset);

    void mouse(DrawContext& context, Point where) override;
    void trackStep(DrawContext& context) override;
    void trackEnd(DrawContext& context) override;

protected:
    void paint(DrawContext& context) override;

private:
    // Down while the pointer at `at` is over the button, up otherwise; reports a change.
    void pressAt(DrawContext& context, Point at);
    int imageHeight;
};

} // namespace kit
