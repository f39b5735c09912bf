// The performer's values without the performer: the three parameter groups (their live values,
// descriptors and note texts), the ten programs and learning, for a user interface that has no
// plug-in object at hand (an LV2 UI without instance-access). It has no MIDI output, engines
// or key watch: the on-screen piano shows its keys and learns, the mouse's axes drive nothing,
// and what the user changes reaches the plug-in through the host's ports.
//
// Threads: the user-interface thread, as the editor it serves; the editor's window thread
// calls what the editor calls.
#pragma once

#include "core/ParamIndex.h"
#include "core/PerformerModel.h"
#include "core/ProgramSlot.h"
#include "engine/PanelGroup.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"
#include "platform/KeyboardLayout.h"

#include <atomic>

namespace core {

class PerformerValues : public PerformerModel {
public:
    // The values of the first factory program.
    PerformerValues();

    PerformerValues(const PerformerValues&) = delete;
    PerformerValues& operator=(const PerformerValues&) = delete;

    // Stores a value (nothing for an index outside the table) and shows it in the value view.
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index) override;
    // As setParameter: the host hears of the value from its port.
    void setParameterAutomated(int32_t index, float value) override { setParameter(index, value); }
    // Saves the live values into the current program and loads `program`'s, as the plug-in
    // object does; an index outside the programs changes nothing.
    void setProgram(int32_t program);
    int32_t getProgram() const { return curProgram; }
    // The view that setParameter shows values in (null: none).
    void setValueView(ValueView* view) { valueView = view; }

    GroupItem findGroup(int32_t index) override;
    groups::ParamDescriptor* parameterDescriptor(int32_t index) override;
    groups::QwertyGroup& qwertyGroup() override { return qwerty; }

    void pianoNoteOn(int32_t note) override;
    void pianoNoteOff(int32_t note) override;
    void pollMouse() override {}
    void endMousePresses() override {}
    void refreshChangedNoteTexts() override;
    void followKeyboardLayout() override;
    void setEditorWindow(platform::WindowHandle window) override {
        editorWindow.store(window, std::memory_order_release);
    }
    platform::WindowHandle getEditorWindow() const override {
        return editorWindow.load(std::memory_order_acquire);
    }

private:
    engine::PanelGroup panel;
    groups::PianoGroup piano;
    groups::QwertyGroup qwerty;
    ProgramSlot programs[kNumPrograms];
    ValueView* valueView = nullptr;
    int32_t curProgram = 0;
    std::atomic<platform::WindowHandle> editorWindow{nullptr};
    platform::KeyboardLayout keyboardLayout = 0; // the layout the keys follow; 0 before any
    // Bit k: key k's assignment was set by the host since its note text was last built.
    std::atomic<uint64_t> staleNoteTexts{0};
};

} // namespace core
