// Values between the controls and the parameters: a control the user changes reaches
// valueChanged, which plays the on-screen piano or sets the parameter with host automation
// and lets the parameter's group react; a parameter the plug-in stores reaches setParameter,
// which gives its control the new value.
#include "editor/PerformerEditor.h"

#include "groups/PianoGroup.h"
#include "groups/Truncate.h"
#include "kit/Frame.h"
#include "kit/OptionMenu.h"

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
    std::lock_guard<std::recursive_mutex> lock(viewMutex);
    if (!frame || index < 0 || index >= core::kNumParams) {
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
