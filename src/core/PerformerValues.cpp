/*
 * Holds the performer's values for an editor that has no plug-in object: the three groups keep the
 * live values and descriptors, findGroup maps each index to one of them, and the programs array
 * stores saved copies. setParameter and setProgram write values and mark keys whose note texts are
 * stale in an atomic bit set, which refreshChangedNoteTexts takes at the editor's idle to rebuild
 * the texts and repaint those keys. The constructor must lay out the groups before loading values,
 * and the first keyboard layout is taken before any key's note text is built.
 */
#include "core/PerformerValues.h"

#include "core/FactoryPresets.h"
#include "core/GroupPlaces.h"
#include "platform/Input.h"

namespace core {

PerformerValues::PerformerValues() {
    writeFactoryPresets(programs);
    layOutGroups(piano, panel, qwerty);
    followKeyboardLayout();
    // Relies on every index below kNumParams having a group, as item.group is dereferenced without
    // a check.
    for (int32_t i = 0; i < kNumParams; ++i) {
        setParameter(i, programs[0].values[i]);
        const GroupItem item = findGroup(i);
        item.group->onChange(item.local);
    }
    qwerty.refreshNoteTexts();
}

GroupItem PerformerValues::findGroup(int32_t index) {
    const groups::ParamPlace place = groups::paramPlace(index);
    switch (place.group) {
    case groups::GroupId::kPiano:
        return {&piano, place.item};
    case groups::GroupId::kPanel:
        return {&panel, place.item};
    case groups::GroupId::kQwerty:
        return {&qwerty, place.item};
    case groups::GroupId::kNone:
        break;
    }
    return {};
}

groups::ParamDescriptor* PerformerValues::parameterDescriptor(int32_t index) {
    const GroupItem item = findGroup(index);
    return item.group ? &item.group->descriptor(item.local) : nullptr;
}

void PerformerValues::setParameter(int32_t index, float value) {
    const GroupItem item = findGroup(index);
    if (!item.group) {
        return;
    }
    item.group->setValue(item.local, value);
    // A key's note text follows its assignment at the editor's next idle.
    if (item.group == &qwerty && item.local >= groups::QwertyGroup::kKeyCount) {
        staleNoteTexts.fetch_or(uint64_t{1} << (item.local - groups::QwertyGroup::kKeyCount),
                                std::memory_order_release);
    }
    if (valueView) {
        valueView->showValue(index, value);
    }
}

float PerformerValues::getParameter(int32_t index) {
    const GroupItem item = findGroup(index);
    return item.group ? item.group->value(item.local) : 0.0f;
}

void PerformerValues::setProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) {
        return;
    }
    // The live values go into the current slot before the new ones load, so switching away keeps
    // edits; with program equal to curProgram the values are only saved and onChange runs again.
    for (int32_t i = 0; i < kNumParams; ++i) {
        const GroupItem item = findGroup(i);
        programs[curProgram].values[i] = getParameter(i);
        if (program != curProgram) {
            setParameter(i, programs[program].values[i]);
        }
        item.group->onChange(item.local);
    }
    curProgram = program;
    followKeyboardLayout();
    staleNoteTexts.store(0, std::memory_order_relaxed); // all of them are rebuilt now
    qwerty.refreshNoteTexts();
    qwerty.selectedKey.store(-1, std::memory_order_relaxed);
    platform::invalidateRect(
        getEditorWindow(), {0, 0, platform::screenWidth() - 1, platform::screenHeight() - 1}, true);
}

void PerformerValues::pianoNoteOn(int32_t note) {
    // -1 means no computer key is selected for learning, so the click only highlights.
    if (qwerty.selectedKey.load() != -1) {
        learnNote(note);
    }
    highlightNote(note, true);
}

void PerformerValues::pianoNoteOff(int32_t note) {
    highlightNote(note, false);
}

void PerformerValues::refreshChangedNoteTexts() {
    // The exchange takes and clears the bits in one step, so a bit set after it waits for the next
    // idle; acquire pairs with the release in setParameter.
    const uint64_t keys = staleNoteTexts.exchange(0, std::memory_order_acquire);
    if (keys == 0) {
        return;
    }
    // The texts are rebuilt once for all keys, but only the flagged keys are repainted.
    qwerty.refreshNoteTexts();
    for (int key = 0; key < groups::QwertyGroup::kKeyCount; ++key) {
        if (keys & (uint64_t{1} << key)) {
            repaintKey(key);
        }
    }
}

void PerformerValues::followKeyboardLayout() {
    const platform::KeyboardLayout layout = platform::activeKeyboardLayout();
    if (layout == keyboardLayout) {
        return;
    }
    // Stored before followLayout, so a layout the keys cannot follow is not tried again until the
    // layout changes.
    keyboardLayout = layout;
    if (!qwerty.followLayout(layout)) {
        return;
    }
    const int32_t x0 = qwerty.descriptor(0).x;
    const int32_t y0 = qwerty.descriptor(0).y;
    platform::invalidateRect(getEditorWindow(), {x0, y0, x0 + kKeyboardWidth, y0 + kKeyboardHeight},
                             false);
}

} // namespace core
