// The LV2 editor (ui:X11UI): the VST editions' 554 x 250 editor, opened into the host's
// ui:parent window as effEditOpen opens it, and run by the platform's window thread, so that
// it paints and takes clicks whether or not the host idles it.
//
// With instance-access the editor is the plug-in instance's own: a click plays the on-screen
// piano through the instance, the mouse's buttons drive its axes and learning assigns its
// keys. Without it the UI keeps an editor of its own over the performer's values alone
// (core::PerformerValues: no MIDI output, engines or key watch), which plays nothing but holds
// and shows every value and learns, so the editor still shows and sets every port.
//
// Either way the ports stay the host's: a value the editor (or learning) changes is written
// to its port at the host's next idle, and a port the host changes (port_event) reaches the
// plug-in object and its control at once. A change of the editor's own that the host has not
// heard of yet wins over a port_event that crosses it; a value the host already holds (run
// applied the port) is not written back.
//
// Where the host offers ui:touch, the UI that holds the editor also tells it when the user
// takes hold of a control and lets go (the begin and end edit that a VST host gets), at the
// same idle and in order with the values: grab, the gesture's value, release, even when the
// whole gesture fell between two idles. A UI that loses the editor to another UI of the same
// instance lets go of what it still holds, and so does one that is cleaned up.
//
// Threads: the host's UI thread, all of it (instantiate, port_event, idle, cleanup); the
// editor's window thread runs beside it as it does under a VST host, and counts its gestures
// into Gestures without waiting for this one.
#pragma once

#include "core/ParamIndex.h"
#include "core/PerformerValues.h"
#include "kit/AEffGUIEditor.h"
#include "lv2/Gestures.h"
#include "lv2/PortTable.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <memory>
#include <vector>

namespace editor {
class PerformerEditor;
}

namespace lv2 {

class Plugin;

class Ui {
public:
    // Null without ui:parent, for another plug-in, or when the editor cannot be opened.
    // `widget` receives the editor's window.
    static Ui* create(const char* pluginUri, LV2UI_Write_Function write,
                      LV2UI_Controller controller, LV2UI_Widget* widget,
                      const LV2_Feature* const* features);
    ~Ui();

    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    // A control port's new value from the host (float protocol only).
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    // The host's idle: the editor's idle work where the window thread is not at it, then the
    // values changed here written to their ports. Always 0 (the window is the host's to close).
    int idle();

private:
    Ui(Plugin* instance, LV2UI_Write_Function write, LV2UI_Controller controller);

    // The values the editor shows: the instance's plug-in object, or this UI's own.
    core::PerformerModel& model() const;
    // Stores a value the host's port brought and shows it in the editor.
    void setParameter(int32_t index, float value);
    editor::PerformerEditor* editor() const;
    Gestures& gestures();
    // Whether the host's port `index` holds `value` as far as this UI can tell.
    bool hostHolds(int32_t index, float value) const;
    // Tells the host (ui:touch) that the user took hold of parameter `index` or let it go.
    void tellTouch(int32_t index, bool grabbed);

    Plugin* instance; // instance-access; else null
    // Without instance-access: the own editor's host counts its gestures into ownGestures.
    struct OwnEditorHost : kit::EditorHost {
        explicit OwnEditorHost(Gestures& counted) : gestures(counted) {}
        void beginGesture(int32_t index) override { gestures.begin(index); }
        void endGesture(int32_t index) override { gestures.end(index); }
        void idleHost() override {}
        Gestures& gestures;
    };
    Gestures ownGestures; // before the editor that reports into it
    OwnEditorHost ownHost{ownGestures};
    std::unique_ptr<core::PerformerValues> own;
    std::unique_ptr<editor::PerformerEditor> ownEditor;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    std::vector<ControlPort> ports;
    ControlPort programSelector;
    const LV2UI_Touch* touch = nullptr;
    float known[core::kNumParams] = {}; // each port's value as last heard or written here
    // The gestures begun as counted at the last idle, and the ports the host was told are held.
    uint32_t begunSeen[core::kNumParams] = {};
    bool grabbed[core::kNumParams] = {};
    void* window = nullptr; // the editor's window this UI opened
};

} // namespace lv2
