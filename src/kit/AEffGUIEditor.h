// The kit's editor base: the bridge between the VST 2.x editor calls and a frame. It holds
// the frame that a derived editor makes in its open, lets the frame redraw changed controls
// on every idle, keeps the host's knob mode for all knobs, and gives controls that track the
// mouse a way to keep the host alive (doIdleStuff) and to bracket their gestures (beginEdit,
// endEdit).
//
// Threads: the host's user-interface thread, except setParameter, which a host may call from
// any thread on which it sets parameters.
#pragma once

#include "vst2/AEffEditor.h"
#include "vst2/AudioEffectX.h"

#include <atomic>
#include <cstdint>

namespace kit {

class Frame;

// The host's knob modes (effSetEditKnobMode).
enum KnobMode : int32_t { kCircularMode = 0, kRelativeCircularMode = 1, kLinearMode = 2 };

class AEffGUIEditor : public vst::AEffEditor {
public:
    explicit AEffGUIEditor(vst::AudioEffectX* effect);
    ~AEffGUIEditor() override; // deletes a frame that is still there

    bool open(void* parentWindow) override;
    void close() override;
    // Unless called from within doIdleStuff's host idle: handles the window events that the
    // host leaves to the plug-in (X11), runs a pending update, then lets the frame redraw
    // every control whose value changed.
    void idle() override;
    bool setKnobMode(int32_t mode) override;
    static int32_t knobMode();

    // A parameter changed in the plug-in; the editor shows it. The base does nothing.
    virtual void setParameter(int32_t index, float value);
    virtual void update() {}
    void postUpdate() { updatePending = true; }
    // Redraws the whole frame.
    virtual void draw();

    // Called by controls while they track the mouse: runs idle; at most every 100 ms also
    // dispatches one pending paint message and lets the host idle (audioMasterIdle; not from
    // the platform's window thread, see platform/EventLoop.h), and
    // between those waits 4 ms per call.
    void doIdleStuff();

    void beginEdit(int32_t index);
    void endEdit(int32_t index);

    Frame* getFrame() const { return frame; }

protected:
    Frame* frame = nullptr;

private:
    int64_t nextFullIdle = 0;
    bool inIdleStuff = false;
    bool updatePending = false;
};

} // namespace kit
