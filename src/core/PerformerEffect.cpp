/*
 * Maps the host's global parameter indices onto the piano, panel and computer-key groups, keeps
 * the ten programs, and runs the processing clock. findGroup is the single lookup behind values,
 * descriptors and names; an index it does not place has no group, so it is ignored or reads as
 * zero or empty. A host's change to a key assignment only sets a bit in staleNoteTexts, and the
 * interface thread rebuilds those texts later. The audio thread applies marked panel changes at
 * the start of each block.
 */
#include "core/PerformerEffect.h"

#include "core/FactoryPresets.h"
#include "core/GroupPlaces.h"
#include "groups/NoteText.h"

namespace core {

// Order matters: presets must exist before setProgram(0) loads them, and groups are laid out
// before the layout and key bindings read their positions. loadingInitialProgram makes setProgram
// skip saving the defaults over program 0, and makes it load even though 0 is already curProgram.
PerformerEffect::PerformerEffect(engine::HostLink* host) : link(host), midi(host) {
    midi.follow(panel);
    initPresets();
    suspend();
    screenPixelsX = platform::screenWidth();
    screenPixelsY = platform::screenHeight();
    mouse.configureButtons();
    layOutGroups(piano, panel, qwerty);
    followKeyboardLayout();
    keyboard.bindKeys(qwerty);
    loadingInitialProgram = true;
    setProgram(0);
    loadingInitialProgram = false;
}

void PerformerEffect::initPresets() {
    writeFactoryPresets(programs);
    setEditorWindow(nullptr);
}

GroupItem PerformerEffect::findGroup(int32_t index) {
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

groups::ParamDescriptor* PerformerEffect::parameterDescriptor(int32_t index) {
    GroupItem item = findGroup(index);
    return item.group ? &item.group->descriptor(item.local) : nullptr;
}

void PerformerEffect::setParameter(int32_t index, float value) {
    storeParameter(index, value);
    if (valueView) {
        valueView->showValue(index, value);
    }
}

void PerformerEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    if (link) {
        link->parameterEdited(index, value);
    }
}

// Values are stored here without telling the host or the value view; setParameter and
// setParameterAutomated add those steps on top.
void PerformerEffect::storeParameter(int32_t index, float value) {
    GroupItem item = findGroup(index);
    if (!item.group) {
        return;
    }
    item.group->setValue(item.local, value);
    // The derived state follows without waiting here: the audio thread notifies the panel's
    // marked items, the interface thread rebuilds the marked note texts. Key buttons and
    // piano keys stay unnotified, so a host never starts a learning.
    if (item.group == &panel) {
        panel.markChanged(item.local);
    } else if (item.group == &qwerty && item.local >= groups::QwertyGroup::kKeyCount) {
        // Assignment items follow the kKeyCount key buttons, so local item kKeyCount + 3 sets bit
        // 3 (key 3). GroupPlaces.h asserts that every key fits in the 64 bits.
        staleNoteTexts.fetch_or(uint64_t{1} << (item.local - groups::QwertyGroup::kKeyCount),
                                std::memory_order_release);
    }
}

float PerformerEffect::getParameter(int32_t index) {
    GroupItem item = findGroup(index);
    return item.group ? item.group->value(item.local) : 0.0f;
}

void PerformerEffect::getParameterName(int32_t index, char* text) {
    if (const GroupItem item = findGroup(index);
        item.group == &qwerty && item.local >= groups::QwertyGroup::kKeyCount) {
        // Pending assignment texts are rebuilt first, so a name request right after a host change
        // already returns the new note.
        refreshChangedNoteTexts();
    }
    text[0] = '\0';
    if (const groups::ParamDescriptor* d = parameterDescriptor(index)) {
        d->copyName(text, groups::kDescriptorTextSize);
    }
}

void PerformerEffect::getParameterLabel(int32_t index, char* text) {
    text[0] = '\0';
    if (const groups::ParamDescriptor* d = parameterDescriptor(index)) {
        d->copyLabel(text, groups::kDescriptorTextSize);
    }
}

void PerformerEffect::setProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) {
        return;
    }
    // The live values are saved before the new program's values are written, so switching away
    // keeps any edits. Reselecting the current program saves and notifies but writes nothing new.
    for (int32_t i = 0; i < kNumParams; ++i) {
        GroupItem item = findGroup(i);
        if (!loadingInitialProgram) {
            programs[curProgram].values[i] = getParameter(i);
        }
        if (program != curProgram || loadingInitialProgram) {
            // Through setParameter, so that the value view is told.
            setParameter(i, programs[program].values[i]);
        }
        // onChange runs for every item even when no value was written.
        item.group->onChange(item.local);
    }
    curProgram = program;
    keyboard.resetPerformer(midi);
    if (!loadingInitialProgram) {
        followKeyboardLayout();
    }
    // Clearing is safe because refreshNoteTexts just below rebuilds every key's text.
    staleNoteTexts.store(0, std::memory_order_relaxed); // all of them are rebuilt now
    qwerty.refreshNoteTexts();
    qwerty.selectedKey.store(-1, std::memory_order_relaxed);
    // Repaints the whole screen area and erases it, since every control may have changed.
    platform::invalidateRect(getEditorWindow(), {0, 0, screenPixelsX - 1, screenPixelsY - 1}, true);
}

void PerformerEffect::followKeyboardLayout() {
    const platform::KeyboardLayout layout = platform::activeKeyboardLayout();
    if (layout == keyboardLayout) {
        return;
    }
    // On the constructor's first look keyboardLayout is still 0, and the host is not told that
    // names changed.
    const bool first = keyboardLayout == 0;
    keyboardLayout = layout;
    // The new layout is recorded even when followLayout fails, so the same layout is not tried
    // again on the next look.
    if (!qwerty.followLayout(layout)) {
        return;
    }
    keyboard.followCodes(qwerty);
    const int32_t x0 = qwerty.descriptor(0).x;
    const int32_t y0 = qwerty.descriptor(0).y;
    platform::invalidateRect(getEditorWindow(), {x0, y0, x0 + kKeyboardWidth, y0 + kKeyboardHeight},
                             false);
    if (!first && link) {
        link->parameterNamesChanged();
    }
}

void PerformerEffect::refreshChangedNoteTexts() {
    // Acquire pairs with storeParameter's release, so the assignment values written before a bit
    // was set are visible when the texts are rebuilt.
    const uint64_t keys = staleNoteTexts.exchange(0, std::memory_order_acquire);
    if (keys == 0) {
        return;
    }
    qwerty.refreshNoteTexts();
    for (int key = 0; key < groups::QwertyGroup::kKeyCount; ++key) {
        if (keys & (uint64_t{1} << key)) {
            repaintKey(key);
        }
    }
}

void PerformerEffect::setProgramName(const char* name) {
    copyText(programs[curProgram].name, name, kProgramNameSize - 1);
}

void PerformerEffect::getProgramName(char* name) {
    copyText(name, programs[curProgram].name, kProgramNameSize - 1);
}

bool PerformerEffect::getProgramNameIndexed(int32_t index, char* text) {
    if (index < 0 || index >= kNumPrograms) {
        return false;
    }
    copyText(text, programs[index].name, kProgramNameSize - 1);
    return true;
}

bool PerformerEffect::copyProgram(int32_t destination) {
    if (destination < 0 || destination >= kNumPrograms) {
        return false;
    }
    // Copies the stored record, so live edits not yet saved by a program switch are not included.
    programs[destination] = programs[curProgram];
    return true;
}

void PerformerEffect::replacePrograms(const ProgramSlot* slots, int32_t current) {
    if (current < 0 || current >= kNumPrograms) {
        return;
    }
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        programs[p] = slots[p];
    }
    curProgram = current;
    keyboard.resetPerformer(midi); // a loaded state starts the performance anew
}

void PerformerEffect::processReplacing(int32_t) {
    // Host panel changes reach the engine before anything is sent in this block. deliverBlock
    // comes last and sends what the mouse and keyboard produced.
    panel.applyMarked();
    midi.deliverQueued();
    midi.clearVelocityOffset();
    mouse.step(panel, midi);
    keyboard.scan(qwerty, panel, midi, mouse);
    midi.deliverBlock();
}

void PerformerEffect::pollMouse() {
    mouse.poll(panel, midi);
}

void PerformerEffect::panic() {
    keyboard.requestPanic();
}

void PerformerEffect::endMousePresses() {
    mouse.endPresses();
}

void PerformerEffect::suspend() {
    midi.stop();
}

void PerformerEffect::resume() {
    keyboard.resetPerformer(midi);
    followKeyboardLayout();
    midi.start();
}

// A click on the on-screen piano sounds at velocity 127.
void PerformerEffect::pianoNoteOn(int32_t note) {
    // Learning comes first because learnNote clears selectedKey. The note still sounds and
    // highlights either way.
    if (qwerty.selectedKey.load() != -1) {
        learnNote(note);
    }
    highlightNote(note, true);
    midi.sendNote(note, 127, engine::Path::kQueued);
}

void PerformerEffect::pianoNoteOff(int32_t note) {
    highlightNote(note, false);
    midi.sendNote(note, 0, engine::Path::kQueued);
}

} // namespace core
