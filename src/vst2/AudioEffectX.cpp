/*
 * Connects the host's C entry points to an AudioEffectX object. The constructor fills the member
 * AEffect with static entry functions and stores `this` in its object field. Each entry function
 * gets the object back through effectOf, forwards to a virtual member and catches every exception.
 * dispatcher turns opcodes into calls on virtual hooks, checking text pointers and ranges, and
 * hands editor opcodes to the editor that registered itself through setEditor. The effect deletes
 * whatever editor it still holds when it is destroyed, and an editor that is destroyed first
 * unregisters itself.
 */
#include "vst2/AudioEffectX.h"

#include "vst2/AEffEditor.h"

#include <cmath>
#include <cstring>

namespace vst {

namespace {

// A null AEffect gives null; otherwise the object pointer that the constructor stored.
AudioEffectX* effectOf(AEffect* e) {
    return e ? static_cast<AudioEffectX*>(e->object) : nullptr;
}

// The entry points below are the boundary with the host, which is C: no exception may leave
// them. Whatever an operation throws (in practice std::bad_alloc) ends here and the host
// gets a refusal: 0, 0.0f, or a call that did nothing. On the no-throw path a try block
// costs nothing, so the audio entry keeps its cost.

intptr_t VSTCALL dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    AudioEffectX* effect = effectOf(e);
    if (!effect) {
        return 0;
    }
    // The close is answered with 1 even when the dispatcher threw.
    if (opcode == effClose) {
        try {
            effect->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) {
            // The host lets go of the instance whatever happened: it is deleted below.
        }
        // cEffect is a member of the deleted object, so neither e nor its fields may be used after
        // this line.
        delete effect;
        return 1;
    }
    try {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void VSTCALL processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    try {
        if (AudioEffectX* effect = effectOf(e)) {
            effect->process(inputs, outputs, frames);
        }
    } catch (...) {
    }
}

void VSTCALL processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    try {
        if (AudioEffectX* effect = effectOf(e)) {
            effect->processReplacing(inputs, outputs, frames);
        }
    } catch (...) {
    }
}

void VSTCALL setParameterEntry(AEffect* e, int32_t index, float value) {
    try {
        if (AudioEffectX* effect = effectOf(e)) {
            effect->setParameter(index, value);
        }
    } catch (...) {
    }
}

// A null AEffect reads as 0.0f, the same as a refusal.
float VSTCALL getParameterEntry(AEffect* e, int32_t index) {
    try {
        AudioEffectX* effect = effectOf(e);
        return effect ? effect->getParameter(index) : 0.0f;
    } catch (...) {
        return 0.0f;
    }
}

// The modifier bits that effEditKeyDown passes in its float argument; any other float
// (NaN, out of range) gives none.
uint8_t modifierBits(float opt) {
    // For example, 3.7 gives 3, while -1 and 300 give 0. NaN fails both comparisons and also gives
    // 0.
    return opt >= 0.0f && opt <= 255.0f ? static_cast<uint8_t>(opt) : 0;
}

} // namespace

// Copies at most maxChars characters and then always writes a terminator, so target needs maxChars
// + 1 bytes. For example, "abc" with maxChars 2 gives "ab". A maxChars of 0 or less writes only
// the terminator.
void copyText(char* target, const char* source, int maxChars) {
    if (!target || !source) {
        return;
    }
    int n = 0;
    while (n < maxChars && source[n] != '\0') {
        target[n] = source[n];
        ++n;
    }
    target[n] = '\0';
}

// The entry table is filled before the object is handed out, so every host call reaches the static
// entry functions and never reaches a member directly. One input and two outputs are fixed here.
AudioEffectX::AudioEffectX(HostCallback hostCallback, int32_t numPrograms, int32_t numParams)
    : host(hostCallback) {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
}

// The editor field is cleared before the delete. The editor's destructor then finds getEditor() !=
// this and does not call setEditor on an effect that is being destroyed.
AudioEffectX::~AudioEffectX() {
    AEffEditor* owned = editor;
    editor = nullptr;
    delete owned;
}

AudioEffectX* AudioEffectX::fromAeffect(AEffect* effect) {
    return effectOf(effect);
}

void AudioEffectX::setParameter(int32_t, float) {}
float AudioEffectX::getParameter(int32_t) {
    return 0.0f;
}
void AudioEffectX::process(float**, float**, int32_t) {}
void AudioEffectX::processReplacing(float**, float**, int32_t) {}
void AudioEffectX::setProgramName(const char*) {}
void AudioEffectX::getProgramName(char* name) {
    // maxChars 0 writes only the terminator, so the host gets an empty string.
    copyText(name, "", 0);
}
void AudioEffectX::getParameterLabel(int32_t, char* label) {
    copyText(label, "", 0);
}
void AudioEffectX::getParameterDisplay(int32_t, char* text) {
    copyText(text, "", 0);
}
void AudioEffectX::getParameterName(int32_t, char* text) {
    copyText(text, "", 0);
}
int32_t AudioEffectX::processEvents(VstEvents*) {
    return 0;
}
bool AudioEffectX::getProgramNameIndexed(int32_t, int32_t, char*) {
    return false;
}
bool AudioEffectX::copyProgram(int32_t) {
    return false;
}
bool AudioEffectX::getOutputProperties(int32_t, VstPinProperties*) {
    return false;
}
bool AudioEffectX::getEffectName(char*) {
    return false;
}
bool AudioEffectX::getVendorString(char*) {
    return false;
}
bool AudioEffectX::getProductString(char*) {
    return false;
}
int32_t AudioEffectX::canDo(const char*) {
    return 0;
}

// Sets or clears only the given bits and leaves all other flags as they are.
void AudioEffectX::setFlag(int32_t flag, bool on) {
    if (on) {
        cEffect.flags |= flag;
    } else {
        cEffect.flags &= ~flag;
    }
}

// The caller must ensure editor is non-null; dispatcher checks this for effEditOpen. The answer is
// 1 only when open returns true.
intptr_t AudioEffectX::openEditor(void* parentWindow) {
    try {
        if (editor->open(parentWindow)) {
            return 1;
        }
    } catch (...) {
        // Out of memory half-way through: what was made is undone below.
    }
    // Hosts do not close an editor whose open failed, so whatever the open made (a window,
    // some controls, bitmaps) goes now, and a later open starts from a closed editor.
    try {
        editor->close();
    } catch (...) {
    }
    return 0;
}

// The previous editor is neither deleted nor closed here. effFlagsHasEditor follows whether any
// editor is held.
void AudioEffectX::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

intptr_t AudioEffectX::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
    // A call without a pointer is first offered to keepHostCall. When that answers true, the host
    // is not called now and the answer is 0. Calls that carry a pointer always go straight to the
    // host.
    if (host && !ptr && keepHostCall(opcode, index, value, opt)) {
        return 0;
    }
    return host ? host(&cEffect, opcode, index, value, ptr, opt) : 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
    // Succeeds only when the host answers exactly 1. A missing host gives false.
    return host && callHost(audioMasterProcessEvents, 0, 0, events, 0.0f) == 1;
}

// The effect's own setParameter runs first, and then the host is told. The value travels in the
// float argument.
void AudioEffectX::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// Always writes exactly nine bytes: eight characters and a terminator. Traces: 3.25 gives
// "3.250000" and -12.5 gives "-12.5000".
void AudioEffectX::float2string(float value, char* text) {
    if (!text) {
        return;
    }
    constexpr int kWidth = 8;
    double v = value;
    if (std::isnan(v)) {
        std::memcpy(text, "  NaN   ", kWidth + 1);
        return;
    }
    // The bounds are not symmetric because the minus sign takes one of the eight places. For
    // example, -9999999 is a sign plus seven digits.
    if (v > 99999999.0 || v < -9999999.0) {
        std::memcpy(text, " Huge!  ", kWidth + 1);
        return;
    }
    char buffer[kWidth + 4];
    char* out = buffer;
    if (v < 0) {
        *out++ = '-';
        v = -v;
    }
    char digits[kWidth];
    int count = 0;
    double whole = std::floor(v);
    // Integer digits are collected least significant first and then copied out in reverse. A value
    // below 1 still gives one '0' digit.
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(std::fmod(whole, 10.0)));
        whole = std::floor(whole / 10.0);
    } while (whole >= 1.0 && count < kWidth);
    while (count > 0) {
        *out++ = digits[--count];
    }
    *out++ = '.';
    // Fraction digits fill the eight characters; they are truncated, not rounded.
    double fraction = v - std::floor(v);
    // Nothing is written here once the integer part and the point reach eight characters. For
    // example, 12345678 leaves "12345678." and the point is then cut off below.
    while (out - buffer < kWidth) {
        fraction *= 10.0;
        const double digit = std::floor(fraction);
        *out++ = static_cast<char>('0' + static_cast<int>(digit));
        fraction -= digit;
    }
    // Eight integer digits leave no room for the point.
    buffer[kWidth] = '\0';
    std::memcpy(text, buffer, kWidth + 1);
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    // Many opcodes pass a text buffer in ptr. Each text case below does nothing, or answers 0,
    // when ptr is null.
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effSetProgram:
        // Program numbers outside [0, numPrograms) are ignored. For example, with numPrograms 4, a
        // value of 4 changes nothing.
        if (value >= 0 && value < cEffect.numPrograms) {
            setProgram(static_cast<int32_t>(value));
        }
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text) {
            setProgramName(text);
        }
        return 0;
    case effGetProgramName:
        if (text) {
            getProgramName(text);
        }
        return 0;
    case effGetParamLabel:
        if (text) {
            getParameterLabel(index, text);
        }
        return 0;
    case effGetParamDisplay:
        if (text) {
            getParameterDisplay(index, text);
        }
        return 0;
    case effGetParamName:
        if (text) {
            getParameterName(index, text);
        }
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value == 0) {
            suspend();
        } else {
            resume();
        }
        return 0;
    case effEditGetRect:
        // getRect puts a pointer into the host's ERect* slot, so ptr must be non-null.
        return editor && ptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
        // openEditor closes the editor again whenever the open fails.
        return editor ? openEditor(ptr) : 0;
    case effEditClose:
        if (editor) {
            editor->close();
        }
        return 0;
    case effEditIdle:
        if (editor) {
            editor->idle();
        }
        return 0;
    case effIdentify:
        return kEffectIdentity;
    case effProcessEvents:
        return processEvents(static_cast<VstEvents*>(ptr));
    case effCanBeAutomated:
    case effGetNumProgramCategories:
    case effConnectInput:
    case effConnectOutput:
        // These opcodes answer yes without asking any virtual member.
        return 1;
    case effGetProgramNameIndexed:
        return text && getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1 : 0;
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        // The category is derived only from effFlagsIsSynth. Every other effect reports the
        // unknown category.
        return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
    case effSetBlockSizeAndSampleRate:
        setBlockSize(static_cast<int32_t>(value));
        setSampleRate(opt);
        return 1;
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return text ? canDo(text) : 0;
    case effKeysRequired:
        return keysRequired() ? 0 : 1;
    case effGetVstVersion:
        return kVstVersion;
    case effEditKeyDown:
    case effEditKeyUp: {
        if (!editor) {
            return 0;
        }
        // The key is built from three parts: the character in index, the low byte of value (0x1A3
        // gives 0xA3), and the modifier bits from opt.
        VstKeyCode key{index, static_cast<uint8_t>(value & 0xFF), modifierBits(opt)};
        return opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    }
    case effSetEditKnobMode:
        return editor ? editor->setKnobMode(static_cast<int32_t>(value)) : 0;
    case effGetCurrentMidiProgram:
        // -1 is the answer to every query for the current MIDI program.
        return -1;
    default:
        // effOpen, effClose, effGetVu, the legacy editor calls, chunks and everything the
        // base does not implement answer 0.
        return 0;
    }
}

// Registering through setEditor also sets effFlagsHasEditor. A null owner leaves the editor
// unregistered.
AEffEditor::AEffEditor(AudioEffectX* owner) : effect(owner) {
    if (effect) {
        effect->setEditor(this);
    }
}

AEffEditor::~AEffEditor() {
    // An editor whose construction failed part-way is destroyed while its effect lives on:
    // the effect must not keep it, nor delete it a second time.
    if (effect && effect->getEditor() == this) {
        // This also clears effFlagsHasEditor, so the host no longer sees an editor.
        effect->setEditor(nullptr);
    }
}

// Hands out a pointer to the member rect. It stays valid while the editor lives and reads all
// zeros until a subclass fills it.
bool AEffEditor::getRect(ERect** r) {
    *r = &rect;
    return true;
}

bool AEffEditor::open(void* parentWindow) {
    // The base open records the parent and then answers false. openEditor therefore calls close,
    // which clears systemWindow again.
    systemWindow = parentWindow;
    return false;
}

void AEffEditor::close() {
    systemWindow = nullptr;
}

} // namespace vst
