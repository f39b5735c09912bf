// The plug-in's editor: a 554 x 250 window with one control per parameter, made from the
// parameters' descriptors each time the host opens it. It keeps the controls in step with
// the parameter values in both directions (valueChanged from the controls, setParameter from
// the plug-in), and its idle runs the mouse controller's poll. There is one editor per
// plug-in object; it lives as long as the plug-in and may be opened and closed many times.
//
// Threads: the host's user-interface thread, except setParameter, which runs on whichever
// thread sets the parameter, the audio thread included. The frame and its controls are
// made, replaced and deleted under `viewMutex`, which only the thread that opens and idles
// the editor takes. setParameter on any other thread marks the parameter with one atomic
// operation and touches no mutex; the editor's next idle shows the marked values on the
// interface thread. On the interface thread it shows the value at once, unless the mutex is
// busy, in which case it marks it too.
#pragma once

#include "core/ParamIndex.h"
#include "core/PerformerModel.h"
#include "kit/AEffGUIEditor.h"
#include "kit/Control.h"
#include "platform/Thread.h"

#include <array>
#include <atomic>
#include <mutex>

namespace kit {
class Bitmap;
}

namespace editor {

// Bitmap resources of the editor.
enum BitmapResource : int {
    kBackgroundResource = 128, // 554 x 250, the whole panel
    kKnobFaceResource = 129,   // 23 x 22, all white: a knob's size and cut-out mask
    kKnobHandleResource = 130, // 5 x 5, the knob's handle dot
    kKeyTopResource = 131,     // 72 x 68, an octave of the piano's upper row, two states
    kKeyBottomResource = 132,  // 72 x 44, an octave of the piano's lower row, two states
    kSwitchResource = 140,     // 12 x 14, the on/off button's off and on images
};

class PerformerEditor : public kit::AEffGUIEditor,
                        public kit::ControlListener,
                        public core::ValueView {
public:
    // The editor of `plugin`; `host` is the edition's side of the editor (null: none).
    PerformerEditor(core::PerformerModel& plugin, kit::EditorHost* host);
    ~PerformerEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    int32_t onKey(bool) override { return -1; } // the keys are the plug-in's own, not the host's
    void setParameter(int32_t index, float value) override;
    // The plug-in stored a value: the editor shows it as setParameter does.
    void showValue(int32_t index, float value) override { setParameter(index, value); }
    void valueChanged(kit::DrawContext& context, kit::Control& control) override;

    // Makes the control of parameter `index` from its descriptor, if its kind has one,
    // and adds it to the frame.
    void createParamView(int32_t index, const groups::ParamDescriptor& descriptor);
    // A fresh copy of bitmap resource `resourceId` ANDed with the background under it at
    // (x, y): a knob's own background.
    kit::Bitmap* cutKnobBackground(int resourceId, int x, int y);

    core::PerformerModel& plugin() const { return effectObject; }
    // Whether parameter `index` waits for the next idle to reach its control.
    bool isMarked(int32_t index) const;
    // The control made for parameter `index` at the last open; null if none or closed.
    kit::Control* control(int32_t index) const;
    kit::Bitmap* backgroundBitmap() const { return background; }

private:
    // Gives parameter `index`'s control the parameter's value; with `viewMutex` held.
    void showParameter(int32_t index);
    // Shows every marked parameter; interface thread.
    void showMarkedParameters();
    // Leaves parameter `index` for the next idle to show; any thread, never waits.
    void mark(int32_t index);

    core::PerformerModel& effectObject;
    // Recursive: open gives each new control its value through setParameter, and a window's
    // destruction may call back on the same thread.
    std::recursive_mutex viewMutex;
    std::array<kit::Control*, core::kNumParams> controls{};
    static constexpr int kMarkWords = (core::kNumParams + 31) / 32;
    std::array<std::atomic<uint32_t>, kMarkWords> marked{}; // bit i % 32 of word i / 32
    // The thread that opens the editor and calls its idle: the host's interface thread.
    std::atomic<platform::ThreadId> interfaceThread{0};
    static_assert(std::atomic<platform::ThreadId>::is_always_lock_free,
                  "setParameter compares the thread without a lock");
    kit::Bitmap* background = nullptr;
    kit::Bitmap* keyTopBitmap = nullptr;
    kit::Bitmap* keyBottomBitmap = nullptr;
    kit::Bitmap* knobFaceBitmap = nullptr;
    kit::Bitmap* knobHandleBitmap = nullptr;
    kit::Bitmap* switchBitmap = nullptr;
};

} // namespace editor
