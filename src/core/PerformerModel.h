// What an editor shows and sets of a performer: the parameters' values and descriptors by
// index, learning, the on-screen piano, the mouse poll and the keys' note texts and layout.
// `PerformerEffect` is one (the plug-in object that plays); an edition's user interface that
// has no plug-in object at hand keeps a lighter one, which holds the values and plays nothing.
#pragma once

#include "groups/ParamGroup.h"
#include "groups/QwertyGroup.h"
#include "platform/Window.h"

#include <cstdint>

namespace core {

// A parameter's group and its index within the group.
struct GroupItem {
    groups::ParamGroup* group = nullptr; // null: no such parameter
    int local = 0;
};

// What shows the values besides the host (an editor): told of each value that setParameter
// stores, on the thread that stores it, so it must neither wait nor call out.
class ValueView {
public:
    virtual void showValue(int32_t index, float value) = 0;

protected:
    ~ValueView() = default;
};

class PerformerModel {
public:
    virtual ~PerformerModel() = default;

    virtual float getParameter(int32_t index) = 0;
    // Stores the value, shows it in the value view and tells the host that the user changed it.
    virtual void setParameterAutomated(int32_t index, float value) = 0;
    // The index mapping (groups/ParamTable.h): none for indices outside 0 to kNumParams - 1.
    virtual GroupItem findGroup(int32_t index) = 0;
    virtual groups::ParamDescriptor* parameterDescriptor(int32_t index) = 0;
    virtual groups::QwertyGroup& qwertyGroup() = 0;

    // On-screen piano and key learning, on the editor's thread. learnNote and learnFromButton
    // give the computer key selected for learning a note or button `tag`'s assignment and
    // release the key's button; highlightNote shows a piano key pressed or released through
    // host automation of its sections. pianoNoteOn and pianoNoteOff do both for a click on the
    // piano, and play the note where there is something to play.
    void learnNote(int32_t note);
    void learnFromButton(int32_t tag);
    void highlightNote(int32_t note, bool on);
    virtual void pianoNoteOn(int32_t note) = 0;
    virtual void pianoNoteOff(int32_t note) = 0;

    // The mouse's poll (editor idle, axis-menu changes on an open editor), and the end of the
    // held buttons' presses (editor close).
    virtual void pollMouse() = 0;
    virtual void endMousePresses() = 0;
    // The keys' note texts after the host changed assignments, and the keys' codes and
    // legends after a change of keyboard layout; both repaint an open editor.
    virtual void refreshChangedNoteTexts() = 0;
    virtual void followKeyboardLayout() = 0;
    // The open editor's window (null while none is open), through which changes repaint.
    virtual void setEditorWindow(platform::WindowHandle window) = 0;
    virtual platform::WindowHandle getEditorWindow() const = 0;

protected:
    // Repaints key `key`'s button in an open editor after its assignment changed.
    void repaintKey(int key);

private:
    void finishLearning(int key);
};

} // namespace core
