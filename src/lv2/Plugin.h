// One LV2 instance: the plug-in's core and its editor (which the LV2 editor opens through
// instance-access), driven through LV2. Each `run` applies the control ports the host
// changed, then runs the core's processing clock, whose MIDI reaches this object as the
// core's host link and goes into the output sequence as midi:MidiEvent atoms at frame 0.
// `activate` and `deactivate` are the core's resume and suspend. The state extension saves
// and restores the ten programs, their names and the current program's number; the live
// values are the control ports, which the host saves and restores itself, in the values
// people read (lv2/PortTable.h converts them to and from the raw values the programs store).
// The program selector port switches programs in `run`, before the other ports apply. The
// editor's gestures reach this object as its editor host and are counted for the LV2 editor
// that holds it (Gestures).
//
// Threads: `run` on the host's audio thread (no allocation, lock or system call beyond the
// key reads); the rest in LV2's instantiation class, never during `run`. The host link writes
// into the output buffer only when it runs on the thread inside `run`: a call from any other
// thread, or outside `run`, is refused. Gestures come from the editor's threads and only
// count, without waiting.
#pragma once

#include "core/ParamIndex.h"
#include "core/PerformerEffect.h"
#include "engine/HostLink.h"
#include "kit/AEffGUIEditor.h"
#include "lv2/Gestures.h"
#include "lv2/PortTable.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <thread>

namespace editor {
class PerformerEditor;
}

namespace lv2 {

class Plugin final : private engine::HostLink, private kit::EditorHost {
public:
    // Null when the host lacks urid:map or the object cannot be made.
    static Plugin* create(double sampleRate, const LV2_Feature* const* features);
    ~Plugin();

    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    void connect(uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(uint32_t frames);

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    // The plug-in's core and its editor (null when it could not be made), for an editor that
    // reaches this instance through instance-access.
    core::PerformerEffect& performer() { return *effect; }
    editor::PerformerEditor* performerEditor() const { return view.get(); }
    // The core's way out to the host, as the core calls it.
    engine::HostLink& hostLink() { return *this; }
    // Whether the host's port for parameter `index`, as the last run applied it, holds
    // `value`: an editor need not write it back. False before the first run (nothing is
    // known of the ports yet). Any thread.
    bool portHolds(int32_t index, float value) const;
    // The gestures of the instance's editor (its begin and end edit), for the LV2 editor that
    // holds it to tell its host.
    Gestures& gestures() { return editorGestures; }

private:
    explicit Plugin(LV2_URID_Map* map);

    // The core's host link: a block's messages are appended to the sequence being written
    // (false for what did not fit or came from outside `run`); the gestures are counted. A
    // value the user changed reaches the host through the LV2 editor's port writes, and the
    // port names never change.
    bool sendMidi(const engine::MidiMessage* messages, int32_t count) override;
    void parameterEdited(int32_t, float) override {}
    void beginGesture(int32_t index) override { editorGestures.begin(index); }
    void endGesture(int32_t index) override { editorGestures.end(index); }
    void parameterNamesChanged() override {}
    // The host's idle belongs to LV2's UI, which idles the editor itself.
    void idleHost() override {}
    void applyPorts();
    // The program selector's value taking effect: program `program`'s values become the live
    // ones, as a VST host's program switch makes them (the live values saved into the program
    // left first). Allocation-free, for the audio thread.
    void applyProgram();

    struct Urids {
        LV2_URID atomInt;
        LV2_URID atomFloat;
        LV2_URID atomString;
        LV2_URID atomVector;
        LV2_URID atomObject;
        LV2_URID midiEvent;
        LV2_URID currentProgram;
        LV2_URID program[core::kNumPrograms];
        LV2_URID programType;
        LV2_URID programName;
        LV2_URID programValues;
    };

    LV2_URID_Map* map;
    Urids urids{};
    std::vector<ControlPort> ports; // each parameter's range, read by run as well
    Gestures editorGestures;        // before the core and the editor, which report into it
    std::unique_ptr<core::PerformerEffect> effect;
    std::unique_ptr<editor::PerformerEditor> view;
    double rate = 48000.0;

    const float* controls[core::kNumParams] = {};
    const float* programControl = nullptr;
    float appliedProgram = 0.0f; // the selector's value as the last run read it
    // The programs as the next switch leaves them, made before any run.
    std::unique_ptr<core::ProgramSlot[]> switched;
    // Each port's value as the last run read it; read by an editor's thread too.
    std::atomic<float> applied[core::kNumParams] = {};
    // Set when every port must be applied at the next run, changed or not: the first run,
    // and the first after a restore.
    std::atomic<bool> applyAll{true};

    LV2_Atom_Sequence* out = nullptr;
    LV2_Atom_Forge forge{};
    LV2_Atom_Forge_Frame sequenceFrame{};
    std::atomic<bool> writing{false};
    std::atomic<std::thread::id> runThread{};
};

} // namespace lv2
