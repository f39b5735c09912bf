// The VST 2.x edition: the effect that a VST 2.x host loads. It owns the plug-in's core and
// its editor, answers every dispatcher opcode from them, and is the core's host link through
// the host callback (a block of MIDI is one audioMasterProcessEvents call with every message
// at deltaFrames 0; a user's change is audioMasterAutomate, a gesture audioMasterBeginEdit and
// audioMasterEndEdit, changed key names audioMasterUpdateDisplay). It passes every stored
// parameter change on to the editor, so that an open editor shows host automation.
//
// For a host reached through the module entry, the editor's calls to the host that are made
// on the platform's window thread or under the window lock are kept and made at the host's
// next idle (effEditIdle, effEditOpen, effEditClose), with no lock of ours held (see
// platform/HostCallQueue.h).
//
// Threads: as the core's; the dispatcher on the host's interface thread, setParameter on any
// host thread, processReplacing on the audio thread.
#pragma once

#include "core/PerformerEffect.h"
#include "engine/HostLink.h"
#include "kit/AEffGUIEditor.h"
#include "platform/HostCallQueue.h"
#include "vst2/AudioEffectX.h"
#include "vst2/MidiEventBlock.h"

#include <memory>

namespace editor {
class PerformerEditor;
}

namespace vst {

class PerformerEdition : public AudioEffectX, private engine::HostLink, private kit::EditorHost {
public:
    explicit PerformerEdition(HostCallback host);
    ~PerformerEdition() override;

    // The object behind a record this edition made.
    static PerformerEdition* fromAeffect(AEffect* effect) {
        return static_cast<PerformerEdition*>(AudioEffectX::fromAeffect(effect));
    }

    core::PerformerEffect& performer() { return plugin; }
    // Null when the editor could not be created.
    editor::PerformerEditor* performerEditor() const { return view; }
    // Raised by the constructor when the editor could not be created.
    bool outOfMemory() const { return editorFailed; }

    // From now on the editor's calls to the host that the window thread makes, or that are
    // made under the window lock, wait for the host's next idle.
    void keepEditorCallsForIdle();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void setProgram(int32_t program) override;
    int32_t getProgram() override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    void setSampleRate(float rate) override;
    void suspend() override;
    void resume() override;
    int32_t processEvents(VstEvents* events) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(const char* text) override;
    bool keysRequired() override { return true; }
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;

protected:
    bool keepHostCall(int32_t opcode, int32_t index, intptr_t value, float opt) override;

private:
    bool sendMidi(const engine::MidiMessage* messages, int32_t count) override;
    void parameterEdited(int32_t index, float value) override;
    void beginGesture(int32_t index) override;
    void endGesture(int32_t index) override;
    void parameterNamesChanged() override;
    // The editor's host: its gestures are the core's (the overrides above serve both), and
    // its idle while a control tracks the mouse is audioMasterIdle.
    void idleHost() override;

    // Copies a parameter's name or label for the host, in the host's encoding, cut to the
    // interface's length.
    static void copyHostText(char* target, const char* text);
    static void deliverKept(void* owner, const platform::HostCall& call);

    // The audio thread's MIDI as the host callback takes it: sendMidi refills it each time.
    MidiEventBlock<static_cast<int32_t>(engine::MidiOutput::kBlockCapacity)> vstEvents;
    core::PerformerEffect plugin;
    std::shared_ptr<platform::HostCallQueue> keptCalls; // null: every call made at once
    editor::PerformerEditor* view = nullptr; // owned by the effect base's editor, the adapter
    bool editorFailed = false;
};

} // namespace vst
