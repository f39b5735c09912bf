// The effect base of the VST 2.x boundary: owns the AEffect record, turns the host's
// dispatcher opcodes into virtual operations, and wraps the host callback. A plug-in
// derives from it and replaces the operations it needs; every other opcode gets the
// base's answer. No exception leaves the AEffect entry points: the host gets a refusal
// instead. Knows nothing of this plug-in.
//
// Threads: the dispatcher runs on the host's user-interface thread, processReplacing on its
// audio thread, setParameter/getParameter on either. The base itself keeps no state that
// two threads write.
#pragma once

#include "vst2/VstAbi.h"

namespace vst {

class AEffEditor;

constexpr int32_t kVstVersion = 2200;     // the interface version this base implements
constexpr int kMaxParamTextLength = 8;    // characters of a parameter name, label, display
constexpr int kMaxProgramNameLength = 23; // characters of a program name
constexpr int kMaxEffectNameLength = 31;  // characters of the effect name
constexpr int kMaxVendorTextLength = 63;  // characters of the vendor and product texts

// Copies at most `maxChars` characters of `source` and a terminating NUL into `target`.
// Either pointer may be null, in which case nothing is written.
void copyText(char* target, const char* source, int maxChars);

class AudioEffectX {
public:
    AudioEffectX(HostCallback host, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffectX();

    AudioEffectX(const AudioEffectX&) = delete;
    AudioEffectX& operator=(const AudioEffectX&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    static AudioEffectX* fromAeffect(AEffect* effect);

    // Operations the dispatcher and the AEffect entry points call, in slot order.
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgramName(const char* name);
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }
    virtual void suspend() {}
    virtual void resume() {}
    virtual int32_t processEvents(VstEvents* events);
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool copyProgram(int32_t destination);
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t canDo(const char* text);
    virtual bool keysRequired() { return false; }

    // Answers one dispatcher request.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

    // setParameter, then tells the host (audioMasterAutomate).
    void setParameterAutomated(int32_t index, float value);

    // Host callback wrappers. Each passes this effect's record.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    bool wantEvents() { return callHost(audioMasterWantMidi, 0, 1) == 1; }
    bool sendVstEventsToHost(VstEvents* events);
    bool beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }
    bool endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }
    void hostIdle() { callHost(audioMasterIdle); }
    bool hasHost() const { return host != nullptr; }

    // Called by AEffEditor's constructor, and by its destructor with null.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // The value as exactly eight characters: integer digits, a point, truncated fraction
    // digits; " Huge!  " beyond the range that fits. `text` needs 9 bytes.
    static void float2string(float value, char* text);

protected:
    void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setFlag(int32_t flag, bool on);
    // effEditOpen: the editor's open, or, if it fails or throws, its close and 0.
    intptr_t openEditor(void* parentWindow);
    // Whether callHost keeps this call for later instead of making it now (answering 0); the
    // keeper then makes it through `host` itself. The base keeps nothing.
    virtual bool keepHostCall(int32_t, int32_t, intptr_t, float) { return false; }

    HostCallback host;
    AEffect cEffect{};
    AEffEditor* editor = nullptr;
    int32_t curProgram = 0;
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
};

} // namespace vst
