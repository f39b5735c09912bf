#include "engine/MouseEngine.h"

namespace engine {

void MouseEngine::configureButtons() {
    const bool swapped = platform::mouseButtonsSwapped();
    buttons[0].key.store(swapped ? platform::kVkRightButton : platform::kVkLeftButton,
                         std::memory_order_relaxed);
    buttons[1].key.store(swapped ? platform::kVkLeftButton : platform::kVkRightButton,
                         std::memory_order_relaxed);
}

void MouseEngine::poll(const PanelGroup& panel, MidiOutput& midi) {
    if (!panel.mouseOn()) {
        return;
    }
    const platform::Point at = platform::cursorPosition();
    lastCursor.store(at);
    for (Button& button : buttons) {
        pollButton(button, at, panel, midi);
    }
}

void MouseEngine::pollButton(Button& button, platform::Point at, const PanelGroup& panel,
                             MidiOutput& midi) {
    // Any result counts as down, also one with only bit 0 (pressed since the last query).
    const bool down = platform::keyState(button.key.load(std::memory_order_relaxed)) != 0;
    if (down) {
        if (button.held.load(std::memory_order_acquire) == 0) {
            button.anchor.store(at);
            button.held.store(1, std::memory_order_release);
        }
        return;
    }
    // Two polls may run at once (idle and a host thread setting an axis menu): only the one
    // that takes the flag down sends the zeros.
    if (button.held.exchange(0, std::memory_order_acq_rel) == 0) {
        return;
    }
    for (int axis : {button.xAxis, button.yAxis}) {
        const int32_t target = panel.axisTarget(axis);
        if (target >= 0) {
            midi.sendToTarget(target, 0.0, Path::kQueued);
        }
    }
}

void MouseEngine::step(const PanelGroup& panel, MidiOutput& midi) {
    if (!panel.mouseOn()) {
        return;
    }
    const platform::Point at = lastCursor.load();
    const double sensitivity = panel.sensitivity();
    for (const Button& button : buttons) {
        stepButton(button, at, sensitivity, panel, midi);
    }
}

void MouseEngine::stepButton(const Button& button, platform::Point at, double sensitivity,
                             const PanelGroup& panel, MidiOutput& midi) {
    if (button.held.load(std::memory_order_acquire) != 1) {
        return;
    }
    const platform::Point anchor = button.anchor.load();
    const int32_t xTarget = panel.axisTarget(button.xAxis);
    const int32_t yTarget = panel.axisTarget(button.yAxis);
    // Rightward and upward (towards smaller screen y) travel is positive.
    if (xTarget >= 0) {
        const double travel = static_cast<double>(at.x) - anchor.x;
        midi.sendToTarget(xTarget, travel * sensitivity, Path::kAudioThread);
    }
    if (yTarget >= 0) {
        const double travel = static_cast<double>(anchor.y) - at.y;
        midi.sendToTarget(yTarget, travel * sensitivity, Path::kAudioThread);
    }
}

} // namespace engine
