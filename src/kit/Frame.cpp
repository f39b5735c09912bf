/*
 * Owns the controls and the child window they live in, and routes the window's paints, clicks,
 * wheel turns, timer ticks, tracking steps and menu answers to the controls and the editor. The
 * handlers that run control or editor code hold a Handling guard, so a dispose during them only
 * marks the frame closing, and the last guard out deletes it. Controls are drawn in the order they
 * were added and hit-tested in reverse, so later ones lie on top.
 */
#include "kit/Frame.h"

#include "kit/AEffGUIEditor.h"

#include "kit/Bitmap.h"
#include "platform/EventLoop.h"

namespace kit {

Frame::Frame(const Rect& area, void* parentWindow, AEffGUIEditor* owner)
    : size(area), editor(owner) {
    window = platform::ChildWindow::create(parentWindow, area.toPlatform(), *this);
}

Frame::~Frame() {
    // A gesture still followed ends while its control is there: its end reaches the host.
    endTracking();
    // The window goes before the controls, so no paint or click is routed to a control that has
    // already been deleted.
    window.reset();
    controls.clear();
    if (background) {
        background->release();
    }
}

void Frame::setBackground(Bitmap* bitmap) {
    // Retaining before releasing keeps the bitmap alive when the same bitmap is set again.
    if (bitmap) {
        bitmap->retain();
    }
    if (background) {
        background->release();
    }
    background = bitmap;
}

void Frame::addControl(Control* control) {
    if (!control) {
        return;
    }
    std::unique_ptr<Control> owned(control); // deleted here if the list cannot grow
    controls.push_back(std::move(owned));
    // The control is attached only once the list holds it, so a failed push_back deletes a control
    // that never pointed at this frame.
    control->attach(this);
}

Control* Frame::findControl(Point where) const {
    // The search starts from the last control added, so the topmost of overlapping controls takes
    // the event.
    for (auto c = controls.rbegin(); c != controls.rend(); ++c) {
        if ((*c)->isMouseEnabled() && (*c)->getMouseArea().contains(where)) {
            return c->get();
        }
    }
    return nullptr;
}

void Frame::idle() {
    if (!window) {
        return;
    }
    std::unique_ptr<platform::Canvas> canvas;
    std::unique_ptr<DrawContext> context;
    for (auto& c : controls) {
        if (c->isDirty()) {
            // A canvas is opened only when some control is dirty, and then only once for all of
            // them.
            if (!context) {
                canvas = window->canvas();
                context = std::make_unique<DrawContext>(this, *canvas);
            }
            c->draw(*context);
        }
    }
}

void Frame::redraw() {
    if (!window) {
        return;
    }
    std::unique_ptr<platform::Canvas> canvas = window->canvas();
    DrawContext context(this, *canvas);
    drawArea(context, {0, 0, size.width(), size.height()});
}

void Frame::drawControl(Control& control) {
    if (!window) {
        return;
    }
    std::unique_ptr<platform::Canvas> canvas = window->canvas();
    DrawContext context(this, *canvas);
    control.draw(context);
}

void Frame::startTracking(Control& control, DrawContext&) {
    tracking = &control;
}

void Frame::trackMouse() {
    if (!tracking || !window) {
        return;
    }
    const Handling handling(*this);
    std::unique_ptr<platform::Canvas> canvas = window->canvas();
    DrawContext context(this, *canvas);
    // A released primary button or a disposed frame ends the gesture. Tracking is cleared before
    // trackEnd runs, so a further call during or after it returns at once.
    if (!(context.buttonsDown() & kLeftButton) || closing) {
        Control* ended = tracking;
        tracking = nullptr;
        ended->trackEnd(context);
        return;
    }
    tracking->trackStep(context);
}

void Frame::endTracking() {
    if (!tracking) {
        return;
    }
    Control* ended = tracking;
    tracking = nullptr;
    if (!window) {
        return;
    }
    std::unique_ptr<platform::Canvas> canvas = window->canvas();
    DrawContext context(this, *canvas);
    ended->trackEnd(context);
}

Point Frame::mouseLocation() const {
    if (!window) {
        return {};
    }
    const platform::Point p = window->cursor();
    return {p.x, p.y};
}

int Frame::popupMenu(Point where, const char* const* entries, int count, int checked) {
    return window ? window->popupMenu({where.x, where.y}, entries, count, checked) : -1;
}

void Frame::openMenu(Point where, const char* const* entries, int count, int checked,
                     std::function<void(DrawContext*, int)> answered) {
    if (!window) {
        answered(nullptr, -1);
        return;
    }
    if (!platform::windowsOnOwnThread()) {
        window->openMenu({where.x, where.y}, entries, count, checked,
                         [&answered](int chosen) { answered(nullptr, chosen); });
        return;
    }
    // Here answered is copied into the callback. The callback drops the answer if the window is
    // gone or the frame is closing, and otherwise hands it a fresh context under a Handling guard.
    window->openMenu({where.x, where.y}, entries, count, checked, [this, answered](int chosen) {
        if (!window || closing) {
            return;
        }
        const Handling handling(*this);
        std::unique_ptr<platform::Canvas> canvas = window->canvas();
        DrawContext context(this, *canvas);
        answered(&context, chosen);
    });
}

void Frame::paint(platform::Canvas& canvas, const platform::Rect& area) {
    DrawContext context(this, canvas);
    drawArea(context, {area.left, area.top, area.right, area.bottom});
}

void Frame::drawArea(DrawContext& context, const Rect& area) {
    if (background) {
        // The source offset equals the area's corner, so the bitmap lines up with frame
        // coordinates: an area starting at (10, 20) copies the bitmap from (10, 20).
        context.drawBitmap(*background, area, {area.left, area.top});
    }
    for (auto& c : controls) {
        if (c->getSize().intersects(area)) {
            c->draw(context);
        }
    }
}

void Frame::dispose(Frame* frame) {
    // While a handler runs, deletion is deferred: the frame is marked closing, so handlers return
    // early, and the last Handling guard deletes it.
    if (frame && frame->handling > 0) {
        frame->closing = true;
    } else {
        delete frame;
    }
}

Frame::Handling::~Handling() {
    if (--frame.handling == 0 && frame.closing) {
        delete &frame; // the last thing a disposed frame does
    }
}

namespace {
int buttonBit(platform::MouseButton button) {
    switch (button) {
    case platform::MouseButton::kPrimary:
        return kLeftButton;
    case platform::MouseButton::kSecondary:
        return kRightButton;
    case platform::MouseButton::kMiddle:
        return kMiddleButton;
    }
    return 0;
}
} // namespace

void Frame::mouseDown(platform::Point where, platform::MouseButton button) {
    Control* target = findControl({where.x, where.y});
    // Clicks outside every enabled control's mouse area, or on a closing frame, are ignored.
    if (!target || !window || closing) {
        return;
    }
    const Handling handling(*this); // last out, after the canvas
    std::unique_ptr<platform::Canvas> canvas = window->canvas();
    DrawContext context(this, *canvas);
    // The control learns which button was pressed even if that button is already up when it reads
    // mouseButtons.
    context.setPressedButton(buttonBit(button));
    target->mouse(context, {where.x, where.y});
}

void Frame::windowTimer() {
    if (!editor || closing) {
        return;
    }
    // The editor's idle may reach the host (automation), which may close the editor.
    const Handling handling(*this);
    editor->idle();
}

bool Frame::mouseWheel(platform::Point where, int delta) {
    Control* target = findControl({where.x, where.y});
    if (!target || !window || closing || !target->takesWheel()) {
        return false;
    }
    // Switching to another control discards the leftover part of a notch from the previous one.
    if (target != wheelTarget) {
        wheelTarget = target;
        wheelRemainder = 0;
    }
    // A fine-grained wheel sends parts of a notch: they add up to whole ones.
    const int travel = wheelRemainder + delta;
    // For example, travel of two and a half notches gives notches 2 and keeps half a notch.
    // Negative travel gives negative results for both, since integer division truncates toward
    // zero.
    const int notches = travel / kWheelNotch;
    wheelRemainder = travel % kWheelNotch;
    if (notches == 0) {
        // A part notch still counts as taken, so the host does not scroll for it.
        return true;
    }
    const Handling handling(*this); // last out, after the canvas
    std::unique_ptr<platform::Canvas> canvas = window->canvas();
    DrawContext context(this, *canvas);
    target->wheel(context, {where.x, where.y}, notches);
    return true;
}

} // namespace kit
