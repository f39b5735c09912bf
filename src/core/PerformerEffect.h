// The plug-in object. It owns the three parameter groups (the live values and descriptors
// of all 276 parameters), the ten programs, the MIDI output and the keyboard and mouse
// engines, and answers the host's parameter and program requests. The audio callback is
// only a clock: it delivers queued MIDI, sends the held mouse buttons' travel and polls the
// computer keys.
//
// Threads: the dispatcher's operations run on the host's user-interface thread; setParameter
// and getParameter may come from any host thread; processReplacing runs on the audio thread.
// Values shared between them are 32-bit atomics; nothing here takes a lock on the audio path.
// A panel value the host sets reaches the engine at the start of the next audio callback;
// a key's note text follows a host's change of its assignment on the interface thread (the
// editor's idle, or a host asking for the parameter's name), never on the audio thread.
#pragma once

#include "core/ParamIndex.h"
#include "core/ProgramSlot.h"
#include "engine/KeyboardEngine.h"
#include "engine/MidiOutput.h"
#include "engine/MouseEngine.h"
#include "engine/PanelGroup.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"
#include "platform/Input.h"
#include "platform/KeyboardLayout.h"
#include "platform/Window.h"
#include "vst2/AudioEffectX.h"
#include "vst2/MidiEventBlock.h"

#include <atomic>

namespace core {

constexpr int32_t kPluginUniqueId = vst::fourCharCode('Z', 'A', 'B', 'R');

// A parameter's group and its index within the group.
struct GroupItem {
    groups::ParamGroup* group = nullptr; // null: no such parameter
    int local = 0;
};

class PerformerEffect : public vst::AudioEffectX, private engine::HostLink {
public:
    explicit PerformerEffect(vst::HostCallback host);
    ~PerformerEffect() override = default;

    // Host-visible parameter and program operations.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void setProgram(int32_t program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    void suspend() override;
    void resume() override;
    int32_t processEvents(vst::VstEvents* events) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    // Replaces the ten stored programs and the current program's number without loading it:
    // the live values stay as they are (a host restoring a session sets them itself, as it
    // saved them). Interface thread, never during setProgram.
    void replacePrograms(const ProgramSlot* slots, int32_t current);
    bool getOutputProperties(int32_t index, vst::VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return 1; }
    int32_t canDo(const char* text) override;
    bool keysRequired() override { return true; }

    // Stores the value as setParameter does, then tells the host that the user changed it.
    void setParameterAutomated(int32_t index, float value);

    // The index mapping (groups/ParamTable.h): none for indices outside 0 to kNumParams - 1.
    GroupItem findGroup(int32_t index);
    groups::ParamDescriptor* parameterDescriptor(int32_t index);

    // Mouse poll (editor idle, axis-menu changes on an open editor).
    void pollMouse();
    // Ends the presses of held mouse buttons: what they drive comes to rest in the next audio
    // callback, and nothing more is sent until the button has been seen up (editor close).
    void endMousePresses();
    // Ends everything the plug-in sounds in the next audio callback (the editor's panic).
    void panic();

    // Rebuilds the note texts after the host changed key assignments, and repaints those
    // keys in an open editor. Interface thread: the editor's idle and name requests.
    void refreshChangedNoteTexts();

    // Gives the character keys the codes and legends of the keyboard layout now in force, if
    // it changed since the last look; repaints an open editor and tells the host that key
    // names changed. User-interface thread: at editor open and idle, resume and program
    // switches, so that a layout change is followed with or without an editor.
    void followKeyboardLayout();

    // On-screen piano and key learning, on the editor's thread.
    void learnNote(int32_t note);
    void learnFromButton(int32_t tag);
    void highlightNote(int32_t note, bool on);
    void pianoNoteOn(int32_t note);
    void pianoNoteOff(int32_t note);

    // The open editor's window (null while none is open): program switches and learning
    // repaint through it. Each instance has its own.
    void setEditorWindow(platform::WindowHandle window) {
        editorWindow.store(window, std::memory_order_release);
    }
    platform::WindowHandle getEditorWindow() const {
        return editorWindow.load(std::memory_order_acquire);
    }

    engine::PanelGroup& panelGroup() { return panel; }
    groups::PianoGroup& pianoGroup() { return piano; }
    groups::QwertyGroup& qwertyGroup() { return qwerty; }
    engine::MidiOutput& midiOutput() { return midi; }
    const engine::KeyboardEngine& keyboardEngine() const { return keyboard; }
    const engine::MouseEngine& mouseEngine() const { return mouse; }
    const ProgramSlot& program(int32_t n) const { return programs[n]; }
    int32_t screenWidth() const { return screenPixelsX; }
    int32_t screenHeight() const { return screenPixelsY; }

private:
    // The VST 2.x edition's host link: the host callback (HostLinkVst2.cpp).
    bool sendMidi(const engine::MidiMessage* messages, int32_t count) override;
    void parameterEdited(int32_t index, float value) override;
    void beginGesture(int32_t index) override;
    void endGesture(int32_t index) override;
    void parameterNamesChanged() override;

    // Copies a parameter's name or label for the host, in the host's encoding, cut to the
    // interface's length.
    static void copyHostText(char* target, const char* text);
    void initPresets();
    // Repaints key k's button after its assignment changed by learning.
    void finishLearning(int key);
    void repaintKey(int key);

    // First, so that the key state is readable before anything polls it and until the last
    // poll is over.
    platform::InputWatch inputWatch;
    // The audio thread's MIDI as the host callback takes it: sendMidi refills it each time.
    vst::MidiEventBlock<static_cast<int32_t>(engine::MidiOutput::kBlockCapacity)> vstEvents;
    engine::MidiOutput midi;
    engine::PanelGroup panel;
    groups::PianoGroup piano;
    groups::QwertyGroup qwerty;
    ProgramSlot programs[kNumPrograms];
    engine::KeyboardEngine keyboard;
    engine::MouseEngine mouse;
    bool loadingInitialProgram = false;
    int32_t screenPixelsX = 0;
    int32_t screenPixelsY = 0;
    std::atomic<platform::WindowHandle> editorWindow{nullptr};
    platform::KeyboardLayout keyboardLayout = 0; // the layout the keys follow; 0 before any
    // Bit k: key k's assignment was set by the host since its note text was last built.
    std::atomic<uint64_t> staleNoteTexts{0};
};

} // namespace core
