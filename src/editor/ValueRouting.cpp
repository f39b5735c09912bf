// Values between the controls and the parameters: a control the user changes reaches
// valueChanged, which plays the on-screen piano or sets the parameter with host automation
// and lets the parameter's group react; a parameter the plug-in stores reaches setParameter,
// which gives its control the new value.
#include "editor/PerformerEditor.h"

#include "groups/PianoGroup.h"
#include "groups/Truncate.h"
#include "kit/Frame.h"
#include "kit/OptionMenu.h"
#include "platform/EventLoop.h"

namespace editor {

namespace {
constexpr int32_t kLastUpperKey = groups::PianoGroup::kUpperCount - 1; // tag 83
constexpr int32_t kLastLowerKey = groups::PianoGroup::kItemCount - 1;  // tag 132
} // namespace

void PerformerEditor::valueChanged(kit::DrawContext& context, kit::Control& control) {
    const int32_t tag = control.getTag();
    const float v = control.getValue();
    const float drawn = control.lastDrawnValue();
    effectObject.qwertyGroup().rightButtonFlag.store(
        (context.mouseButtons() & kit::kRightButton) ? 1 : 0, std::memory_order_relaxed);

    if (tag < 0 || tag >= core::kNumParams) {
        return;
    }
    if (tag <= kLastLowerKey) {
        // The on-screen piano: one section per semitone above, one per white key below.
        const int32_t note =
            tag <= kLastUpperKey
                ? groups::PianoGroup::kLowestNote + tag
                : groups::PianoGroup::whiteKeyNote(tag - groups::PianoGroup::kLowerFirst);
        if (v == 0.0f) {
            effectObject.pianoNoteOff(note);
        } else {
            effectObject.pianoNoteOn(note);
        }
        return;
    }

    const groups::ParamDescriptor& d = *effectObject.parameterDescriptor(tag);
    const bool alwaysNotify = d.kind == groups::kKindOnOff || d.kind == groups::kKindMenu;
    if (drawn == v && !alwaysNotify) {
        effectObject.setParameterAutomated(tag, v);
        control.update(context);
        return;
    }
    if (d.kind == groups::kKindAssignButton &&
        effectObject.qwertyGroup().selectedKey.load(std::memory_order_relaxed) != -1) {
        effectObject.learnFromButton(tag);
    }
    effectObject.setParameterAutomated(tag, v);
    control.update(context);

    const core::GroupItem item = effectObject.findGroup(tag);
    const int32_t redraw = item.group->onChange(item.local);
    if (redraw > 0) {
        if (kit::Control* other = this->control(tag - item.local + redraw - 1)) {
            other->draw(context);
        }
    }
}

void PerformerEditor::setParameter(int32_t index, float) {
    if (index < 0 || index >= core::kNumParams) {
        return;
    }
    // Any thread but the interface thread (the audio thread during automation playback, a
    // host's own automation thread) only marks the parameter: one atomic operation, no mutex
    // (an unlock can wake a waiting thread, a system call) and no mouse poll (an axis menu
    // polls before it shows a new target). The next idle shows it on the interface thread.
    if (platform::currentThreadId() != interfaceThread.load(std::memory_order_relaxed)) {
        mark(index);
        return;
    }
    // The window lock first, as every thread that runs the editor takes them; neither is
    // waited for.
    const platform::WindowLock windows(std::try_to_lock);
    std::unique_lock<std::recursive_mutex> lock(viewMutex, std::defer_lock);
    if (!windows.held() || !lock.try_lock()) {
        // Another thread is opening, closing, idling or painting the editor: the next idle
        // shows it.
        mark(index);
        return;
    }
    showParameter(index);
}

void PerformerEditor::mark(int32_t index) {
    marked[index / 32].fetch_or(uint32_t{1} << (index % 32), std::memory_order_release);
}

bool PerformerEditor::isMarked(int32_t index) const {
    return index >= 0 && index < core::kNumParams &&
           (marked[index / 32].load(std::memory_order_relaxed) & (uint32_t{1} << (index % 32)));
}

void PerformerEditor::showMarkedParameters() {
    std::lock_guard<std::recursive_mutex> lock(viewMutex);
    for (int word = 0; word < kMarkWords; ++word) {
        uint32_t bits = marked[word].exchange(0, std::memory_order_acquire);
        for (int bit = 0; bits != 0; ++bit, bits >>= 1) {
            if (bits & 1) {
                showParameter(word * 32 + bit);
            }
        }
    }
}

void PerformerEditor::showParameter(int32_t index) {
    if (!frame) {
        return;
    }
    kit::Control* c = controls[index];
    if (!c) {
        return;
    }
    const float v = effectObject.getParameter(index);
    switch (effectObject.parameterDescriptor(index)->kind) {
    case groups::kKindKnob:
        // The panel puts each knob's value display just before it.
        c->setValue(v);
        if (index > 0 && controls[index - 1]) {
            controls[index - 1]->setValue(v);
        }
        break;
    case groups::kKindMenu:
        // A release seen now still goes to the axis's old target.
        effectObject.pollMouse();
        if (auto* menu = dynamic_cast<kit::OptionMenu*>(c)) {
            menu->selectEntry(groups::truncateToInt(v));
        }
        break;
    default:
        c->setValue(v);
        break;
    }
}

} // namespace editor
