#include "editor/PerformerEditor.h"

#include "platform/EventLoop.h"

#include "kit/Bitmap.h"
#include "kit/Frame.h"

namespace editor {

namespace {

// The piano's two borders and the arrow pointing down at the key of note 60, drawn into the
// background once. Each line ends just before its second point.
struct Line {
    kit::Point from;
    kit::Point to;
};
constexpr Line kBackgroundLines[] = {
    {{25, 190}, {25, 242}},   {{530, 190}, {530, 242}}, {{245, 187}, {245, 178}},
    {{245, 187}, {242, 184}}, {{245, 187}, {248, 184}},
};
constexpr kit::Colour kLineColour{33, 33, 33};

void loadIfMissing(kit::Bitmap*& bitmap, int resourceId) {
    if (!bitmap) {
        bitmap = new kit::Bitmap(resourceId);
    }
}

void forget(kit::Bitmap*& bitmap) {
    if (bitmap) {
        bitmap->release();
        bitmap = nullptr;
    }
}

} // namespace

PerformerEditor::PerformerEditor(core::PerformerModel& owner, kit::EditorHost* host)
    : kit::AEffGUIEditor(host), effectObject(owner) {
    background = new kit::Bitmap(kBackgroundResource);
    try {
        if (platform::Image* pixels = background->pixels()) {
            platform::Canvas canvas(*pixels);
            kit::DrawContext context(nullptr, canvas);
            context.setLineColour(kLineColour);
            for (const Line& line : kBackgroundLines) {
                context.moveTo(line.from);
                context.lineTo(line.to);
            }
        }
    } catch (...) {
        forget(background); // no destructor runs for an editor that was never made
        throw;
    }
    setSize(background->width(), background->height());
}

PerformerEditor::~PerformerEditor() {
    forget(background);
}

bool PerformerEditor::open(void* parentWindow) {
    const platform::WindowLock windows; // before viewMutex, as the window thread takes them
    std::lock_guard<std::recursive_mutex> lock(viewMutex);
    interfaceThread.store(platform::currentThreadId(), std::memory_order_relaxed);
    if (frame) {
        close(); // a host that opens twice gets a fresh window, not a leaked one
    }
    kit::AEffGUIEditor::open(parentWindow);
    loadIfMissing(switchBitmap, kSwitchResource);
    loadIfMissing(keyTopBitmap, kKeyTopResource);
    loadIfMissing(keyBottomBitmap, kKeyBottomResource);
    loadIfMissing(knobFaceBitmap, kKnobFaceResource);
    loadIfMissing(knobHandleBitmap, kKnobHandleResource);

    frame = new kit::Frame({0, 0, background->width(), background->height()}, parentWindow, this);
    if (!frame->windowHandle()) {
        close(); // no window to be had (no display, a refused connection): no editor either
        return false;
    }
    frame->setBackground(background);
    effectObject.setEditorWindow(frame->windowHandle());
    effectObject.followKeyboardLayout();

    for (int32_t i = 0; i < core::kNumParams; ++i) {
        controls[i] = nullptr;
        createParamView(i, *effectObject.parameterDescriptor(i));
        setParameter(i, effectObject.getParameter(i));
    }
    return true;
}

void PerformerEditor::close() {
    const platform::WindowLock windows;
    std::lock_guard<std::recursive_mutex> lock(viewMutex);
    // The polls stop with the window: a button held now must not drive its targets on.
    if (frame) {
        effectObject.endMousePresses();
    }
    // A host may close from inside a control's mouse handling (its idle during a drag, a
    // popup menu): the frame then goes once that handling has unwound.
    kit::Frame::dispose(frame);
    frame = nullptr;
    effectObject.setEditorWindow(nullptr);
    forget(switchBitmap);
    forget(keyTopBitmap);
    forget(keyBottomBitmap);
    forget(knobFaceBitmap);
    forget(knobHandleBitmap);
    kit::AEffGUIEditor::close();
}

void PerformerEditor::idle() {
    // Where the platform's window thread idles the editor (X11), the host's idle does the same
    // work when that thread is not at it, and nothing otherwise.
    const platform::WindowLock windows(true);
    if (!windows.held()) {
        return;
    }
    interfaceThread.store(platform::currentThreadId(), std::memory_order_relaxed);
    effectObject.refreshChangedNoteTexts();
    showMarkedParameters();
    kit::AEffGUIEditor::idle();
    effectObject.pollMouse();
    effectObject.followKeyboardLayout();
}

kit::Control* PerformerEditor::control(int32_t index) const {
    if (!frame || index < 0 || index >= core::kNumParams) {
        return nullptr;
    }
    return controls[index];
}

} // namespace editor
