/*
 * Keeps the headless input state in atomics, which the platform's input queries read and the
 * headless test calls write. It also keeps mutex-guarded records of repaint requests and a
 * scripted mouse. invalidateRect both records each request for takeInvalidations and marks the
 * window's pending paint area. refreshInputState applies one script step per call through the same
 * setters tests use, and releases all three buttons once the script is used up.
 */
#include "platform/headless/HeadlessInput.h"

#include "platform/EventLoop.h"
#include "platform/KeyChanges.h"
#include "platform/headless/Internal.h"

#include <atomic>
#include <mutex>

namespace {

constexpr int kKeyCount = 256;

// One state per virtual key 0..255. Keys outside that range read as 0, and writes to them are
// dropped.
std::atomic<int16_t> keys[kKeyCount];
std::atomic<int32_t> cursorX{0};
std::atomic<int32_t> cursorY{0};
std::atomic<int32_t> width{1024};
std::atomic<int32_t> height{768};
std::atomic<bool> swapped{false};
// Counted by each cursorPosition call and cleared by reset().
std::atomic<int32_t> reads{0};

std::mutex invalidationMutex;
std::vector<headless::Invalidation> invalidations;

std::mutex scriptMutex;
std::vector<headless::MouseStep> script;
size_t scriptPosition = 0;

void setMouseButtons(bool left, bool right, bool middle) {
    headless::setKeyDown(platform::kVkLeftButton, left);
    headless::setKeyDown(platform::kVkRightButton, right);
    headless::setKeyDown(platform::kVkMiddleButton, middle);
}

} // namespace

namespace platform {

// The system keeps the key state by itself.
InputWatch::InputWatch() = default;
InputWatch::~InputWatch() = default;

int16_t keyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCount) {
        return 0;
    }
    return keys[virtualKey].load(std::memory_order_relaxed);
}

Point cursorPosition() {
    reads.fetch_add(1, std::memory_order_relaxed);
    return Point{cursorX.load(std::memory_order_relaxed), cursorY.load(std::memory_order_relaxed)};
}

int screenWidth() {
    return width.load(std::memory_order_relaxed);
}
int screenHeight() {
    return height.load(std::memory_order_relaxed);
}
bool mouseButtonsSwapped() {
    return swapped.load(std::memory_order_relaxed);
}

// A null window records nothing. Any other handle is recorded even when it is not a headless
// window, and markWindowInvalid then ignores it.
void invalidateRect(WindowHandle window, const Rect& area, bool erase) {
    if (!window) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(invalidationMutex);
        invalidations.push_back({window, area, erase});
    }
    // Called after the invalidation lock is released, so the two records are never locked
    // together.
    headless::internal::markWindowInvalid(window, area);
}

void refreshInputState() {
    std::lock_guard<std::mutex> lock(scriptMutex);
    if (scriptPosition < script.size()) {
        // The position is bumped as the step is taken, so mouseStepsTaken counts the steps already
        // applied.
        const headless::MouseStep& step = script[scriptPosition++];
        setMouseButtons(step.left, step.right, step.middle);
        headless::setCursor(step.x, step.y);
    } else {
        setMouseButtons(false, false, false);
    }
}

} // namespace platform

namespace headless {

// Discards the repaint record by taking it, and installs an empty script so that later refreshes
// only release buttons.
void reset() {
    for (auto& k : keys) {
        k.store(0, std::memory_order_relaxed);
    }
    setCursor(0, 0);
    setScreenSize(1024, 768);
    setButtonsSwapped(false);
    reads.store(0, std::memory_order_relaxed);
    takeInvalidations();
    scriptMouse({});
}

void scriptMouse(std::vector<MouseStep> steps) {
    std::lock_guard<std::mutex> lock(scriptMutex);
    script = std::move(steps);
    scriptPosition = 0;
}

int mouseStepsTaken() {
    std::lock_guard<std::mutex> lock(scriptMutex);
    return static_cast<int>(scriptPosition);
}

void setKeyDown(int virtualKey, bool down) {
    // Down is the high bit 0x8000 alone; up is 0, which clears any other bits setKeyState left.
    setKeyState(virtualKey, down ? static_cast<int16_t>(0x8000) : static_cast<int16_t>(0));
}

void setKeyState(int virtualKey, int16_t state) {
    if (virtualKey >= 0 && virtualKey < kKeyCount) {
        keys[virtualKey].store(state, std::memory_order_relaxed);
    }
}

void injectKeyChange(int virtualKey, bool down, int64_t time) {
    platform::publishKeyChange(platform::KeyChange{time, virtualKey, down});
}

void setCursor(int x, int y) {
    cursorX.store(x, std::memory_order_relaxed);
    cursorY.store(y, std::memory_order_relaxed);
}

void setScreenSize(int w, int h) {
    width.store(w, std::memory_order_relaxed);
    height.store(h, std::memory_order_relaxed);
}

void setButtonsSwapped(bool s) {
    swapped.store(s, std::memory_order_relaxed);
}

int cursorReads() {
    return reads.load(std::memory_order_relaxed);
}

std::vector<Invalidation> takeInvalidations() {
    std::lock_guard<std::mutex> lock(invalidationMutex);
    std::vector<Invalidation> taken;
    taken.swap(invalidations);
    return taken;
}

} // namespace headless
