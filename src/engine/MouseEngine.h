// The mouse as a two-button, two-axis controller. While a button is held, the cursor's
// travel from where the poll first saw the button down, times the panel's sensitivity, goes
// to the button's X and Y targets on every audio callback; when a poll finds the button up,
// zero goes to both targets once. Polls read the cursor and the buttons; the audio callback
// makes no system call for the mouse and sends what the last poll found.
//
// Threads: poll runs on the editor's thread (idle) and on whichever thread sets an axis
// menu on an open editor; step runs on the audio thread. Every shared field is a 32-bit
// atomic; a poll stores the anchor before it raises the held flag (release/acquire), so the
// audio thread never pairs a new flag with an old anchor.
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

    struct AtomicPoint {
        std::atomic<int32_t> x{0};
        std::atomic<int32_t> y{0};
        void store(platform::Point p) {
            x.store(p.x, std::memory_order_relaxed);
            y.store(p.y, std::memory_order_relaxed);
        }
        platform::Point load() const {
            return {x.load(std::memory_order_relaxed), y.load(std::memory_order_relaxed)};
        }
    };

    struct Button {
        std::atomic<int32_t> key{platform::kVkLeftButton}; // virtual-key code polled
        std::atomic<int32_t> held{0};
        AtomicPoint anchor;
        int xAxis; // PanelGroup::Axis of its horizontal travel
        int yAxis;
    };

    const Button& left() const { return buttons[0]; }
    const Button& right() const { return buttons[1]; }
    platform::Point cursor() const { return lastCursor.load(); }

private:
    void pollButton(Button& button, platform::Point at, const PanelGroup& panel, MidiOutput& midi);
    void stepButton(const Button& button, platform::Point at, double sensitivity,
                    const PanelGroup& panel, MidiOutput& midi);

    Button buttons[2] = {
        {{platform::kVkLeftButton}, {0}, {}, PanelGroup::kAxisLeftX, PanelGroup::kAxisLeftY},
        {{platform::kVkRightButton}, {0}, {}, PanelGroup::kAxisRightX, PanelGroup::kAxisRightY},
    };
    AtomicPoint lastCursor;
};

} // namespace engine
