// What the plug-in tells its host, in no format's words: a processing block's MIDI handed
// over in one call, a parameter the user changed, the start and end of the user's gesture on
// a parameter, and that parameter names changed. Each edition implements it in its own
// format (the VST 2.x edition with its host callback, the LV2 edition with its output
// sequence and its editor's ports); the core calls nothing else of a host.
//
// Threads: sendMidi on the audio thread only, inside its processing callback, which never
// waits and never allocates, so neither may an implementation. parameterEdited, beginGesture
// and endGesture come from the editor's threads (the host's interface thread, on X11 also
// the window thread), as hosts take those calls in practice; parameterNamesChanged from the
// host's interface thread.
#pragma once

#include <cstdint>

namespace engine {

// One channel message of three bytes; a two-byte message has data2 0.
struct MidiMessage {
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

class HostLink {
public:
    // The messages of one processing block, in order, all at the block's first frame. True
    // when the host took them.
    virtual bool sendMidi(const MidiMessage* messages, int32_t count) = 0;
    // The user set parameter `index` to `value` (already stored): the host records it.
    virtual void parameterEdited(int32_t index, float value) = 0;
    // The user took hold of parameter `index`, and let go of it.
    virtual void beginGesture(int32_t index) = 0;
    virtual void endGesture(int32_t index) = 0;
    // Parameter names changed (a key's legend followed the keyboard layout): the host asks
    // for them again.
    virtual void parameterNamesChanged() = 0;

protected:
    ~HostLink() = default;
};

} // namespace engine
