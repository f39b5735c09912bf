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
    // Everything a poll stores, and the step's reads of it, are sequentially consistent (the
    // default order): a read that sees a store of this poll then also sees this count.
    pollsStarted.fetch_add(1);
    bool down[2];
    for (int i = 0; i < 2; ++i) {
        // Any result counts as down, also one with only bit 0 (pressed since the last query).
        down[i] = platform::keyState(buttons[i].key.load(std::memory_order_relaxed)) != 0;
        if (down[i] && buttons[i].held.load() == kUp) {
            buttons[i].anchor.store(at, std::memory_order_seq_cst);
        }
    }
    // After the anchors, before the flags: see the order the audio thread reads them in.
    lastCursor.store(at, std::memory_order_seq_cst);
    for (int i = 0; i < 2; ++i) {
        pollButton(buttons[i], down[i], panel, midi);
    }
    pollsFinished.fetch_add(1);
}

MouseEngine::Reading MouseEngine::read(const Button& button) const {
    const uint32_t finished = pollsFinished.load();
    // The flag, then the cursor, then the anchor: the reverse of the poll's stores.
    Reading r;
    r.state = button.held.load();
    r.at = lastCursor.load(std::memory_order_seq_cst);
    r.anchor = button.anchor.load(std::memory_order_seq_cst);
    for (int a = 0; a < 2; ++a) {
        r.zeroed[a] = button.zeroed[a].load();
    }
    // No poll started since `finished` polls had ended: none overlapped these reads.
    r.whole = pollsStarted.load() == finished;
    return r;
}

void MouseEngine::pollButton(Button& button, bool down, const PanelGroup& panel, MidiOutput& midi) {
    int32_t state = button.held.load();
    if (down) {
        if (state == kUp) {
            button.held.compare_exchange_strong(state, kHeld);
        }
        return;
    }
    if (state == kEnded) {
        // Its targets are brought to rest by the audio thread, not here.
        if (button.held.compare_exchange_strong(state, kUp)) {
            for (std::atomic<int32_t>& target : button.zeroed) {
                target.store(kTargetNone);
            }
        }
        return;
    }
    // Two polls may run at once (idle and a host thread setting an axis menu), and the audio
    // thread may end the press: only the one that takes the flag down sends the zeros.
    if (state != kHeld || !button.held.compare_exchange_strong(state, kUp)) {
        return;
    }
    const int axes[2] = {button.xAxis, button.yAxis};
    for (int a = 0; a < 2; ++a) {
        const int32_t target = panel.axisTarget(axes[a]);
        button.zeroed[a].store(target);
        if (target >= 0) {
            midi.sendToTarget(target, 0.0, Path::kQueued);
        }
    }
}

void MouseEngine::endPresses() {
    for (Button& button : buttons) {
        int32_t state = kHeld;
        button.held.compare_exchange_strong(state, kEnded, std::memory_order_acq_rel);
    }
}

void MouseEngine::restNow(MidiOutput& midi, int32_t except) {
    endPresses();
    for (Driven& drove : driven) {
        for (int32_t& target : drove.target) {
            if (target >= 0 && target != except) {
                midi.sendToTarget(target, 0.0, Path::kAudioThread, drove.channel);
            }
            target = kTargetNone;
        }
    }
}

void MouseEngine::step(const PanelGroup& panel, MidiOutput& midi) {
    const bool on = panel.mouseOn() != 0;
    const double sensitivity = panel.sensitivity();
    for (int i = 0; i < 2; ++i) {
        stepButton(buttons[i], driven[i], on, sensitivity, panel, midi);
    }
}

void MouseEngine::stepButton(Button& button, Driven& drove, bool mouseOn, double sensitivity,
                             const PanelGroup& panel, MidiOutput& midi) {
    const int axes[2] = {button.xAxis, button.yAxis};
    Reading now = read(button);
    for (int retry = 0; !now.whole && retry < 2; ++retry) {
        now = read(button);
    }
    if (!now.whole) {
        return; // a poll is under way: this block repeats nothing, the next one sends
    }
    int32_t state = now.state;
    if (state == kHeld && !mouseOn) {
        // Switched off while held: the press ends here, also when switched on again.
        if (button.held.compare_exchange_strong(state, kEnded, std::memory_order_acq_rel)) {
            state = kEnded;
        }
    }
    if (state != kHeld) {
        for (int a = 0; a < 2; ++a) {
            const int32_t target = drove.target[a];
            // A poll that saw the release has sent zero to the axis's target already.
            const bool zeroedByPoll = state == kUp && target == now.zeroed[a];
            if (target >= 0 && (!zeroedByPoll || drove.channel != midi.channel())) {
                midi.sendToTarget(target, 0.0, Path::kAudioThread, drove.channel);
            }
            drove.target[a] = kTargetNone;
        }
        return;
    }
    const platform::Point at = now.at;
    const platform::Point anchor = now.anchor;
    // Rightward and upward (towards smaller screen y) travel is positive.
    const double travel[2] = {static_cast<double>(at.x) - anchor.x,
                              static_cast<double>(anchor.y) - at.y};
    const int32_t channel = midi.channel();
    for (int a = 0; a < 2; ++a) {
        const int32_t target = panel.axisTarget(axes[a]);
        if (drove.target[a] >= 0 && (drove.target[a] != target || drove.channel != channel)) {
            // The axis moved to another target or channel mid-press: the old one comes to
            // rest first.
            midi.sendToTarget(drove.target[a], 0.0, Path::kAudioThread, drove.channel);
        }
        if (target >= 0) {
            midi.sendToTarget(target, travel[a] * sensitivity, Path::kAudioThread, channel);
        }
        drove.target[a] = target >= 0 ? target : kTargetNone;
    }
    drove.channel = channel;
}

} // namespace engine
