#include "kit/AEffGUIEditor.h"

#include "kit/Frame.h"
#include "platform/EventLoop.h"

#include <new>

namespace kit {

namespace {

constexpr int kFullIdleInterval = 100; // ms between paint dispatches and host idles
constexpr int kIdleWait = 4;           // ms waited by a call between them
constexpr int kIdleSlack = 50;         // ms before the next full run that a wait may reach

std::atomic<int32_t> hostKnobMode{kCircularMode};

} // namespace

AEffGUIEditor::AEffGUIEditor(EditorHost* editorHost) : host(editorHost) {}

AEffGUIEditor::~AEffGUIEditor() {
    Frame::dispose(frame);
    frame = nullptr;
}

bool AEffGUIEditor::open(void* parentWindow) {
    systemWindow = parentWindow;
    return true;
}

void AEffGUIEditor::close() {
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    if (inIdleStuff) {
        return;
    }
    // Where the host leaves the window's events to the plug-in (X11), they are handled here;
    // a click may run a control's tracking loop, which idles in turn.
    platform::dispatchWindowEvents();
    if (updatePending) {
        updatePending = false;
        update();
    }
    if (frame) {
        try {
            frame->idle();
        } catch (const std::bad_alloc&) {
            // Nothing drawn, nothing lost: the changed controls stay changed and are drawn at
            // the next idle. Whoever idles (a control tracking the mouse, the mouse poll after
            // this) carries on.
        }
    }
}

bool AEffGUIEditor::setKnobMode(int32_t mode) {
    hostKnobMode.store(mode, std::memory_order_relaxed);
    return true;
}

int32_t AEffGUIEditor::knobMode() {
    return hostKnobMode.load(std::memory_order_relaxed);
}

void AEffGUIEditor::setParameter(int32_t, float) {}

void AEffGUIEditor::draw() {
    if (frame) {
        frame->redraw();
    }
}

void AEffGUIEditor::doIdleStuff() {
    idle();
    int64_t now = platform::milliseconds();
    if (now < nextFullIdle) {
        platform::sleepMilliseconds(kIdleWait);
        now += kIdleWait;
        if (now < nextFullIdle - kIdleSlack) {
            return;
        }
    }
    platform::dispatchPaintMessage();
    nextFullIdle = now + kFullIdleInterval;
    inIdleStuff = true;
    // The host's idle belongs to its interface thread, not to the platform's window thread.
    if (host && !platform::onWindowThread()) {
        host->idleHost();
    }
    inIdleStuff = false;
}

void AEffGUIEditor::beginEdit(int32_t index) {
    if (host) {
        host->beginGesture(index);
    }
}

void AEffGUIEditor::endEdit(int32_t index) {
    if (host) {
        host->endGesture(index);
    }
}

} // namespace kit
