// The plug-in's core, in no plug-in format's words. It owns the three parameter groups (the
// live values and descriptors of all 276 parameters), the ten programs, the MIDI output and
// the keyboard and mouse engines, and offers what every edition needs: parameters by index
// with plain texts, programs, suspend and resume, the processing clock and learning. What it
// tells its host leaves through the edition's engine::HostLink (null: no host). The clock
// only delivers queued MIDI, sends the held mouse buttons' travel and polls the computer
// keys.
//
// Threads: the program, name, suspend and resume operations run on the host's user-interface
// thread; setParameter and getParameter may come from any host thread; processReplacing runs
// on the audio thread. Values shared between them are 32-bit atomics; nothing here takes a
// lock on the audio path. A panel value the host sets reaches the engine at the start of the
// next audio callback; a key's note text follows a host's change of its assignment on the
// interface thread (the editor's idle, or a host asking for the parameter's name), never on
// the audio thread.
#pragma once

#include "core/ParamIndex.h"
#include "core/PerformerModel.h"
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

#include <atomic>

namespace core {

// The plug-in's four-character identity 'ZABR', as hosts and the standalone host's banks
// know it.
constexpr int32_t kPluginUniqueId = ('Z' << 24) | ('A' << 16) | ('B' << 8) | 'R';

class PerformerEffect : public PerformerModel {
public:
    // `host`: the edition's link to its host; null for none, when nothing is sent.
    explicit PerformerEffect(engine::HostLink* host);

    PerformerEffect(const PerformerEffect&) = delete;
    PerformerEffect& operator=(const PerformerEffect&) = delete;

    // Stores a value (nothing for an index outside the table) and shows it in the value view.
    void setParameter(int32_t index, float value);
    // Stores a value without showing it: for an edition whose editor follows its host.
    void storeParameter(int32_t index, float value);
    float getParameter(int32_t index) override;
    // Stores the value as setParameter does, then tells the host that the user changed it.
    void setParameterAutomated(int32_t index, float value) override;
    // The parameter's name and label as plain text, up to groups::kDescriptorTextSize bytes
    // with the NUL; empty for an index outside the table. A key's name follows the host's
    // change of its assignment first.
    void getParameterName(int32_t index, char* text);
    void getParameterLabel(int32_t index, char* text);

    // The programs. setProgram saves the live values into the current program, then loads
    // `program`'s (every parameter through setParameter when it is another one) and tells
    // every item; an index outside 0 to kNumPrograms - 1 changes nothing.
    void setProgram(int32_t program);
    int32_t getProgram() const { return curProgram; }
    // The current program's name, up to kProgramNameSize - 1 characters.
    void setProgramName(const char* name);
    void getProgramName(char* name);
    // False for an index outside the programs.
    bool getProgramNameIndexed(int32_t index, char* text);
    // Stores the current program's record (not the live values) into `destination`.
    bool copyProgram(int32_t destination);
    // Replaces the ten stored programs and the current program's number without loading it:
    // the live values stay as they are (a host restoring a session sets them itself, as it
    // saved them). Interface thread, never during setProgram.
    void replacePrograms(const ProgramSlot* slots, int32_t current);

    // The processing clock: one call per host block, the audio thread.
    void processReplacing(int32_t sampleFrames);
    void setSampleRate(float rate) { sampleRate = rate; }
    float getSampleRate() const { return sampleRate; }
    // Suspend stops the MIDI but for what brings things to rest; resume follows the keyboard
    // layout and starts it again.
    void suspend();
    void resume();

    // The view that setParameter shows values in (null: none). Set while no other thread
    // sets parameters.
    void setValueView(ValueView* view) { valueView = view; }

    // The index mapping (groups/ParamTable.h): none for indices outside 0 to kNumParams - 1.
    GroupItem findGroup(int32_t index) override;
    groups::ParamDescriptor* parameterDescriptor(int32_t index) override;

    // Mouse poll (editor idle, axis-menu changes on an open editor).
    void pollMouse() override;
    // Ends the presses of held mouse buttons: what they drive comes to rest in the next audio
    // callback, and nothing more is sent until the button has been seen up (editor close).
    void endMousePresses() override;
    // Ends everything the plug-in sounds in the next audio callback (the editor's panic).
    void panic();

    // Rebuilds the note texts after the host changed key assignments, and repaints those
    // keys in an open editor. Interface thread: the editor's idle and name requests.
    void refreshChangedNoteTexts() override;

    // Gives the character keys the codes and legends of the keyboard layout now in force, if
    // it changed since the last look; repaints an open editor and tells the host that key
    // names changed. User-interface thread: at editor open and idle, resume and program
    // switches, so that a layout change is followed with or without an editor.
    void followKeyboardLayout() override;

    // On-screen piano (learning is the model's), on the editor's thread.
    void pianoNoteOn(int32_t note) override;
    void pianoNoteOff(int32_t note) override;

    // The open editor's window (null while none is open): program switches and learning
    // repaint through it. Each instance has its own.
    void setEditorWindow(platform::WindowHandle window) override {
        editorWindow.store(window, std::memory_order_release);
    }
    platform::WindowHandle getEditorWindow() const override {
        return editorWindow.load(std::memory_order_acquire);
    }

    engine::PanelGroup& panelGroup() { return panel; }
    groups::PianoGroup& pianoGroup() { return piano; }
    groups::QwertyGroup& qwertyGroup() override { return qwerty; }
    engine::MidiOutput& midiOutput() { return midi; }
    const engine::KeyboardEngine& keyboardEngine() const { return keyboard; }
    const engine::MouseEngine& mouseEngine() const { return mouse; }
    const ProgramSlot& program(int32_t n) const { return programs[n]; }
    int32_t screenWidth() const { return screenPixelsX; }
    int32_t screenHeight() const { return screenPixelsY; }

private:
    void initPresets();

    // First, so that the key state is readable before anything polls it and until the last
    // poll is over.
    platform::InputWatch inputWatch;
    engine::HostLink* link;
    engine::MidiOutput midi;
    engine::PanelGroup panel;
    groups::PianoGroup piano;
    groups::QwertyGroup qwerty;
    ProgramSlot programs[kNumPrograms];
    engine::KeyboardEngine keyboard;
    engine::MouseEngine mouse;
    ValueView* valueView = nullptr;
    int32_t curProgram = 0;
    float sampleRate = 44100.0f;
    bool loadingInitialProgram = false;
    int32_t screenPixelsX = 0;
    int32_t screenPixelsY = 0;
    std::atomic<platform::WindowHandle> editorWindow{nullptr};
    platform::KeyboardLayout keyboardLayout = 0; // the layout the keys follow; 0 before any
    // Bit k: key k's assignment was set by the host since its note text was last built.
    std::atomic<uint64_t> staleNoteTexts{0};
};

} // namespace core
