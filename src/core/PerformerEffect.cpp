#include "core/PerformerEffect.h"

#include "core/FactoryPresets.h"
#include "groups/NoteText.h"
#include "platform/HostText.h"

#include <cstring>

namespace core {

namespace {

struct GroupOrigin {
    int x;
    int y;
};
constexpr GroupOrigin kPianoOrigin{26, 190};
constexpr GroupOrigin kPanelOrigin{0, 0};
constexpr GroupOrigin kQwertyOrigin{121, 26};
// The on-screen computer keyboard's extent from its origin, bevels included.
constexpr int32_t kKeyboardWidth = 318;
constexpr int32_t kKeyboardHeight =
    4 * groups::QwertyGroup::kRowPitch + groups::QwertyGroup::kKeyHeight + 1;

// The capabilities this plug-in confirms; every other text answers -1.
constexpr const char* kCapabilities[] = {
    "sendVstEvents",       "sendVstMidiEvent",   "receiveVstEvents",
    "receiveVstMidiEvent", "receiveVstTimeInfo", "conformsToWindowRules",
};

static_assert(groups::QwertyGroup::kKeyCount <= 64, "one bit per key in `staleNoteTexts`");

} // namespace

PerformerEffect::PerformerEffect(vst::HostCallback host)
    : AudioEffectX(host, kNumPrograms, kNumParams),
      midi(host ? static_cast<engine::HostLink*>(this) : nullptr) {
    if (host) {
        setNumInputs(0);
        setNumOutputs(0);
        setFlag(vst::effFlagsCanReplacing, true);
        setFlag(vst::effFlagsHasVu, false);
        setFlag(vst::effFlagsHasClip, false);
        setFlag(vst::effFlagsIsSynth, true);
        setUniqueID(kPluginUniqueId);
    }
    midi.follow(panel);
    initPresets();
    suspend();
    screenPixelsX = platform::screenWidth();
    screenPixelsY = platform::screenHeight();
    mouse.configureButtons();
    piano.layout(kPianoOrigin.x, kPianoOrigin.y);
    panel.layout(kPanelOrigin.x, kPanelOrigin.y);
    qwerty.layout(kQwertyOrigin.x, kQwertyOrigin.y);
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
        refreshChangedNoteTexts();
    }
    const groups::ParamDescriptor* d = parameterDescriptor(index);
    char name[groups::kDescriptorTextSize] = "";
    if (d) {
        d->copyName(name, groups::kDescriptorTextSize);
    }
    copyHostText(text, name);
}

void PerformerEffect::getParameterLabel(int32_t index, char* label) {
    const groups::ParamDescriptor* d = parameterDescriptor(index);
    char text[groups::kDescriptorTextSize] = "";
    if (d) {
        d->copyLabel(text, groups::kDescriptorTextSize);
    }
    copyHostText(label, text);
}

void PerformerEffect::copyHostText(char* target, const char* text) {
    // A layout's legends may be any character: the host reads them in its own encoding.
    char converted[groups::kDescriptorTextSize];
    platform::toHostText(text, converted, groups::kDescriptorTextSize);
    vst::copyText(target, converted, vst::kMaxParamTextLength);
}

void PerformerEffect::getParameterDisplay(int32_t index, char* text) {
    if (!text) {
        return;
    }
    if (!findGroup(index).group) {
        text[0] = '\0';
        return;
    }
    float2string(getParameter(index), text);
}

void PerformerEffect::setProgram(int32_t program) {
    if (program < 0 || program >= kNumPrograms) {
        return;
    }
    for (int32_t i = 0; i < kNumParams; ++i) {
        GroupItem item = findGroup(i);
        if (!loadingInitialProgram) {
            programs[curProgram].values[i] = getParameter(i);
        }
        if (program != curProgram || loadingInitialProgram) {
            // Through the virtual setParameter, so that an editor is told.
            setParameter(i, programs[program].values[i]);
        }
        item.group->onChange(item.local);
    }
    curProgram = program;
    keyboard.resetPerformer(midi);
    if (!loadingInitialProgram) {
        followKeyboardLayout();
    }
    staleNoteTexts.store(0, std::memory_order_relaxed); // all of them are rebuilt now
    qwerty.refreshNoteTexts();
    qwerty.selectedKey.store(-1, std::memory_order_relaxed);
    platform::invalidateRect(getEditorWindow(), {0, 0, screenPixelsX - 1, screenPixelsY - 1}, true);
}

void PerformerEffect::followKeyboardLayout() {
    const platform::KeyboardLayout layout = platform::activeKeyboardLayout();
    if (layout == keyboardLayout) {
        return;
    }
    const bool first = keyboardLayout == 0;
    keyboardLayout = layout;
    if (!qwerty.followLayout(layout)) {
        return;
    }
    keyboard.followCodes(qwerty);
    const int32_t x0 = qwerty.descriptor(0).x;
    const int32_t y0 = qwerty.descriptor(0).y;
    platform::invalidateRect(getEditorWindow(), {x0, y0, x0 + kKeyboardWidth, y0 + kKeyboardHeight},
                             false);
    if (!first) {
        parameterNamesChanged();
    }
}

void PerformerEffect::refreshChangedNoteTexts() {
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
    vst::copyText(programs[curProgram].name, name, kProgramNameSize - 1);
}

void PerformerEffect::getProgramName(char* name) {
    vst::copyText(name, programs[curProgram].name, kProgramNameSize - 1);
}

bool PerformerEffect::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index < 0 || index >= kNumPrograms) {
        return false;
    }
    vst::copyText(text, programs[index].name, kProgramNameSize - 1);
    return true;
}

bool PerformerEffect::copyProgram(int32_t destination) {
    if (destination < 0 || destination >= kNumPrograms) {
        return false;
    }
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

void PerformerEffect::process(float**, float**, int32_t) {}

void PerformerEffect::processReplacing(float**, float**, int32_t) {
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

void PerformerEffect::setSampleRate(float rate) {
    AudioEffectX::setSampleRate(rate);
}
void PerformerEffect::setBlockSize(int32_t size) {
    AudioEffectX::setBlockSize(size);
}

void PerformerEffect::suspend() {
    midi.stop();
}

void PerformerEffect::resume() {
    keyboard.resetPerformer(midi);
    followKeyboardLayout();
    midi.start();
    wantEvents();
}

int32_t PerformerEffect::processEvents(vst::VstEvents*) {
    return 1;
}

bool PerformerEffect::getOutputProperties(int32_t, vst::VstPinProperties*) {
    return false;
}

bool PerformerEffect::getEffectName(char* name) {
    vst::copyText(name, "Zabrin", vst::kMaxEffectNameLength);
    return true;
}

bool PerformerEffect::getVendorString(char* text) {
    vst::copyText(text, "Ovindu", vst::kMaxVendorTextLength);
    return true;
}

bool PerformerEffect::getProductString(char* text) {
    vst::copyText(text, "Zabrin VST", vst::kMaxVendorTextLength);
    return true;
}

int32_t PerformerEffect::canDo(const char* text) {
    for (const char* capability : kCapabilities) {
        if (std::strcmp(text, capability) == 0) {
            return 1;
        }
    }
    return -1;
}

} // namespace core
