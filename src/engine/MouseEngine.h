// The mouse as a two-button, two-axis controller. While a button is held, the cursor's
// travel from where the poll first saw the button down, times the panel's sensitivity, goes
// to the button's X and Y targets on every audio callback; when a poll finds the button up,
// zero goes to both targets once. Polls read the cursor and the buttons; the audio callback
// makes no system call for the mouse and sends what the last poll found.
//
// Nothing is left away from rest when the polls stop or the targets move: the audio thread
// remembers which targets it drove in the current press, and brings each of them to rest
// itself when the press ends without a poll seeing the release (the editor closed, the
// mouse switched off) or when the axis's target changes while the button is held.
//
// Threads: poll runs on the editor's thread (idle) and on whichever thread sets an axis
// menu on an open editor; endPresses on the editor's thread; step and restNow on the audio
// thread.
// Every shared field is a 32-bit atomic. A poll stores a new press's anchor, then the
// cursor, then the held flag; the audio thread reads them in the opposite order, so it
// never pairs a new press with an older cursor or anchor. Polls are also counted as they
// start and finish, and a read that a poll overlapped is not used (a sequence lock with
// sequentially consistent accesses, which TSan checks as well): flag, cursor and anchor
// always come from the same polls, however the threads are scheduled.
#pragma once

#include "engine/MidiOutput.h"
#include "engine/PanelGroup.h"
#include "platform/Input.h"

#include <atomic>
#include <cstdint>

namespace engine {

class MouseEngine {
public:
    // Reads which physical button is primary: the left button always means the primary one.
    void configureButtons();

    void poll(const PanelGroup& panel, MidiOutput& midi);
    void step(const PanelGroup& panel, MidiOutput& midi);
    // Ends every press in progress: the audio thread brings its targets to rest, and the
    // button counts as up again only once a poll has seen it up.
    void endPresses();
    // A panic's part: ends every press in progress as endPresses does, and brings at once
    // every target this press drove to rest, but for `except` (which the caller rests
    // itself). Audio thread.
    void restNow(MidiOutput& midi, int32_t except);

    // A button's `held` state.
    enum Press : int32_t {
        kUp = 0,
        kHeld = 1,
        kEnded = 2, // still down, but its press was ended: ignored until seen up
    };

    struct AtomicPoint {
        std::atomic<int32_t> x{0};
        std::atomic<int32_t> y{0};
        void store(platform::Point p, std::memory_order order = std::memory_order_relaxed) {
            x.store(p.x, order);
            y.store(p.y, order);
        }
        platform::Point load(std::memory_order order = std::memory_order_relaxed) const {
            return {x.load(order), y.load(order)};
        }
    };

    struct Button {
        std::atomic<int32_t> key{platform::kVkLeftButton}; // virtual-key code polled
        std::atomic<int32_t> held{kUp};
        AtomicPoint anchor;
        // The targets (X, Y) that the poll which saw the last release sent zero to;
        // kTargetNone after a press that ended without a release.
        std::atomic<int32_t> zeroed[2] = {kTargetNone, kTargetNone};
        int xAxis; // PanelGroup::Axis of its horizontal travel
        int yAxis;
    };

    const Button& left() const { return buttons[0]; }
    const Button& right() const { return buttons[1]; }
    platform::Point cursor() const { return lastCursor.load(); }

private:
    // The targets the audio thread sent travel values to in a button's current press, by
    // axis (X, Y); kTargetNone where none. Audio thread only.
    struct Driven {
        int32_t target[2] = {kTargetNone, kTargetNone};
        int32_t channel = 0; // of the travel values sent to them
    };

    // A button's state as the polls left it, read whole; `whole` is false when a poll ran
    // during the read.
    struct Reading {
        int32_t state;
        platform::Point at;
        platform::Point anchor;
        int32_t zeroed[2];
        bool whole;
    };
    Reading read(const Button& button) const;

    void pollButton(Button& button, bool down, const PanelGroup& panel, MidiOutput& midi);
    void stepButton(Button& button, Driven& driven, bool mouseOn, double sensitivity,
                    const PanelGroup& panel, MidiOutput& midi);

    Button buttons[2] = {
        {{platform::kVkLeftButton},
         {kUp},
         {},
         {kTargetNone, kTargetNone},
         PanelGroup::kAxisLeftX,
         PanelGroup::kAxisLeftY},
        {{platform::kVkRightButton},
         {kUp},
         {},
         {kTargetNone, kTargetNone},
         PanelGroup::kAxisRightX,
         PanelGroup::kAxisRightY},
    };
    AtomicPoint lastCursor;
    std::atomic<uint32_t> pollsStarted{0};
    std::atomic<uint32_t> pollsFinished{0};
    Driven driven[2];
};

// A step sends at most two messages per button and axis: the rest of the target the axis
// drove before, then the travel to its new one.
static_assert(MidiOutput::kMouseMessagesPerBlock >= 2 * 2 * 2,
              "the event block holds every message of a mouse step");

} // namespace engine
