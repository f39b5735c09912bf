#include "Demo.h"

#include <windows.h>

#include <chrono>

namespace host {

namespace {

constexpr int kMouseOnParameter = 143;         // the panel's "mou on" switch
constexpr int kFirstAssignmentParameter = 214; // key k's note assignment is 214 + k
constexpr int kQKey = 15;                      // the Q key among the 62 computer keys

// Where the editor draws what the script clicks, in pixels from its top left: the computer
// keyboard's Q key, and keys of the on-screen piano's lower row (white keys, 72 pixels an
// octave from x = 26, the row from y = 224 to 245; C0 is the first octave).
struct EditorPoint {
    int x;
    int y;
};
constexpr EditorPoint kQKeyOnScreen{162, 69};
constexpr EditorPoint kPianoC4{26 + 4 * 72 + 5, 235};
constexpr EditorPoint kPianoE4{26 + 4 * 72 + 25, 235};

// How long a clicked piano key sounds, and the longest wait for the editor to take a click.
constexpr auto kClickHold = std::chrono::milliseconds(150);
constexpr auto kClickTimeout = std::chrono::seconds(5);

// Builds the timeline: each step is placed after the previous one.
class Script {
public:
    Script& wait(int ms) {
        now += ms;
        return *this;
    }
    Script& say(const char* text) { return add({now, DemoAction::kSay, 0, 0, text}); }
    Script& program(int p) { return add({now, DemoAction::kProgram, p}).wait(100); }
    Script& parameter(int index, float value) {
        return add({now, DemoAction::kParameter, index, value});
    }
    Script& down(int vk) { return add({now, DemoAction::kKeyDown, vk}).wait(150); }
    Script& up(int vk) { return add({now, DemoAction::kKeyUp, vk}).wait(80); }
    Script& tap(int vk) { return down(vk).up(vk); }
    Script& buttonDown() { return add({now, DemoAction::kButtonDown}).wait(100); }
    Script& buttonUp() { return add({now, DemoAction::kButtonUp}).wait(100); }
    Script& gesture(int below) { return add({now, DemoAction::kGesture, below}).wait(60); }
    Script& click(EditorPoint at) {
        return add({now, DemoAction::kClick, 0, 0, nullptr, at.x, at.y}).wait(400);
    }
    Script& showParamName(const char* text, int index) {
        return add({now, DemoAction::kShowParamName, index, 0, text});
    }

    std::vector<DemoStep> steps;

private:
    Script& add(const DemoStep& step) {
        steps.push_back(step);
        return *this;
    }
    int now = 0;
};

} // namespace

std::vector<DemoStep> demoScript() {
    Script s;
    s.say("Program 0 \"Single manual\": A S D F G play C3 D3 E3 F3 G3").program(0);
    for (int vk : {'A', 'S', 'D', 'F', 'G'}) {
        s.tap(vk);
    }
    s.say("Sustain: space held while A and D play").down(VK_SPACE).tap('A').tap('D').up(VK_SPACE);
    s.say("Octave up: right arrow held while A plays").down(VK_RIGHT).tap('A').up(VK_RIGHT);
    s.say("Octave down: left arrow held while A plays").down(VK_LEFT).tap('A').up(VK_LEFT);

    s.say("Program 1 \"Double manual\": Z X C on the lower manual, Q W E upper").program(1);
    for (int vk : {'Z', 'X', 'C', 'Q', 'W', 'E'}) {
        s.tap(vk);
    }

    s.say("Program 2 \"Semitones\": ` 1 2 3 rise by semitones").program(2);
    for (int vk : {int{VK_OEM_3}, int{'1'}, int{'2'}, int{'3'}}) {
        s.tap(vk);
    }

    s.say("Mouse: \"mou on\" switched on, and the program chosen again to apply it");
    s.parameter(kMouseOnParameter, 1.0f).program(2);
    s.say("Primary button held beside the window, moved up 60 pixels, released");
    s.gesture(0).buttonDown();
    for (int step = 1; step <= 6; ++step) {
        s.gesture(-10 * step);
    }
    s.buttonUp().gesture(0).wait(200);

    // "Single manual" has the mouse switched off: the clicks play the piano and nothing else.
    s.say("Editor: program 0 again, a click on C4 of the on-screen piano").program(0);
    s.click(kPianoC4);
    s.say("Learning: click the Q key on screen, then E4 on the piano");
    s.click(kQKeyOnScreen).click(kPianoE4);
    s.showParamName("Q now plays", kFirstAssignmentParameter + kQKey);
    s.say("Q on the computer keyboard").tap('Q').wait(200);
    return s.steps;
}

DemoRunner::DemoRunner(PluginInstance& instance, HostRecorder& hostRecorder,
                       InputInjector& injector, const HostWindow* hostWindow, Say caption)
    : plugin(instance), recorder(hostRecorder), input(injector), window(hostWindow),
      say(std::move(caption)), steps(demoScript()) {}

DemoRunner::~DemoRunner() {
    finishClick();
}

bool DemoRunner::advance(double elapsedMs) {
    if (!clickDone.load()) {
        shiftMs += elapsedMs - lastElapsedMs;
        lastElapsedMs = elapsedMs;
        return true;
    }
    lastElapsedMs = elapsedMs;
    while (next < steps.size() && steps[next].atMs <= elapsedMs - shiftMs) {
        perform(steps[next++]);
        if (!clickDone.load()) {
            break; // the rest waits until the editor has taken the click
        }
    }
    return next < steps.size();
}

void DemoRunner::perform(const DemoStep& step) {
    if (step.action != DemoAction::kSay && step.action != DemoAction::kShowParamName) {
        finishClick(); // a click is over before the next input
    }
    switch (step.action) {
    case DemoAction::kSay:
        say(std::string("-- ") + step.text);
        break;
    case DemoAction::kProgram:
        plugin.dispatch(vst::effSetProgram, 0, step.index);
        break;
    case DemoAction::kParameter:
        plugin.setParameter(step.index, step.value);
        break;
    case DemoAction::kKeyDown:
        input.keyDown(step.index);
        break;
    case DemoAction::kKeyUp:
        input.keyUp(step.index);
        break;
    case DemoAction::kButtonDown:
        input.buttonDown(MouseButton::kPrimary);
        break;
    case DemoAction::kButtonUp:
        input.buttonUp(MouseButton::kPrimary);
        break;
    case DemoAction::kGesture: {
        if (gestureX < 0) {
            // Beside the window where there is room, else under it: a press there clicks
            // nothing of the host's, and the pitch bend depends only on the travel.
            const int width = GetSystemMetrics(SM_CXSCREEN);
            const int height = GetSystemMetrics(SM_CYSCREEN);
            int left = 0, top = 0, right = 0, bottom = 0;
            if (window) {
                window->screenRect(left, top, right, bottom);
            }
            const bool roomBeside = right + 40 < width;
            gestureX = roomBeside ? (right + width) / 2 : width / 2;
            gestureY = roomBeside ? height / 2 : (bottom + height) / 2;
        }
        input.moveCursor(gestureX, gestureY + step.index);
        break;
    }
    case DemoAction::kClick:
        click(step.x, step.y);
        break;
    case DemoAction::kShowParamName:
        say(std::string("-- ") + step.text + " " + plugin.text(vst::effGetParamName, step.index));
        break;
    }
}

void DemoRunner::click(int x, int y) {
    if (!window) {
        return;
    }
    window->editorToScreen(x, y);
    input.moveCursor(x, y);
    const uint32_t editsBefore = recorder.callCount(vst::audioMasterBeginEdit);
    clickDone.store(false);
    input.buttonDown(MouseButton::kPrimary);
    releaser = std::thread([this, editsBefore] {
        const auto giveUp = std::chrono::steady_clock::now() + kClickTimeout;
        while (recorder.callCount(vst::audioMasterBeginEdit) == editsBefore &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(kClickHold);
        input.buttonUp(MouseButton::kPrimary);
        clickDone.store(true);
    });
}

void DemoRunner::finishClick() {
    if (releaser.joinable()) {
        releaser.join();
    }
}

} // namespace host
