// A computer key of the on-screen keyboard, or one of the panel's assignment buttons
// ("sustain", "oct-", "oct+"): a kick button that shows its piece of the background and paints
// the face from its parameter's group (GroupDraw.h). A right-click reports a press and a release at
// once (it clears a key's assignment); the left button works as the kick button's.
//
// Threads: the editor's user-interface thread.
#pragma once

#include "kit/KickButton.h"

namespace editor {

class KeyButton : public kit::KickButton {
public:
    KeyButton(const kit::Rect& size, kit::ControlListener* listener, int32_t tag,
              kit::Bitmap* background, kit::Point offset);

    void mouse(kit::DrawContext& context, kit::Point where) override;

protected:
    void paint(kit::DrawContext& context) override;

private:
    void flipAndReport(kit::DrawContext& context);
};

} // namespace editor
