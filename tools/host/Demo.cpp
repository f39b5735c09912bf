#include "Demo.h"

#include <windows.h>

namespace host {

namespace {

constexpr int kMouseOnParameter = 143; // the panel's "mou on" switch

// Builds the timeline: each step is placed after the previous one.
class Script {
public:
    Script& wait(int ms) {
        now += ms;
        return *this;
    }
    Script& say(const char* text) { return add(DemoAction::kSay, 0, 0, text); }
    Script& program(int p) { return add(DemoAction::kProgram, p, 0).wait(100); }
    Script& parameter(int index, float value) { return add(DemoAction::kParameter, index, value); }
    Script& down(int vk) { return add(DemoAction::kKeyDown, vk, 0).wait(150); }
    Script& up(int vk) { return add(DemoAction::kKeyUp, vk, 0).wait(80); }
    Script& tap(int vk) { return down(vk).up(vk); }
    Script& buttonDown() { return add(DemoAction::kButtonDown, 0, 0).wait(100); }
    Script& buttonUp() { return add(DemoAction::kButtonUp, 0, 0).wait(100); }
    Script& cursor(int below) { return add(DemoAction::kCursor, below, 0).wait(60); }

    std::vector<DemoStep> steps;

private:
    Script& add(DemoAction action, int index, float value, const char* text = nullptr) {
        steps.push_back({now, action, index, value, text});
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

    s.say("Program 1 \"Double manual\": Z X C on the lower manual, Q W E on the upper").program(1);
    for (int vk : {'Z', 'X', 'C', 'Q', 'W', 'E'}) {
        s.tap(vk);
    }

    s.say("Program 2 \"Semitones\": ` 1 2 3 rise by semitones").program(2);
    for (int vk : {int{VK_OEM_3}, int{'1'}, int{'2'}, int{'3'}}) {
        s.tap(vk);
    }

    s.say("Mouse: \"mou on\" switched on, then a program switch to the current program "
          "so that the panel follows");
    s.parameter(kMouseOnParameter, 1.0f).program(2);
    s.say("Primary button held at the centre of the screen, pointer moved up 60 pixels, "
          "released");
    s.cursor(0).buttonDown();
    for (int step = 1; step <= 6; ++step) {
        s.cursor(-10 * step);
    }
    s.buttonUp().cursor(0).wait(200);
    return s.steps;
}

DemoRunner::DemoRunner(PluginInstance& instance, InputInjector& injector, std::FILE* output)
    : plugin(instance), input(injector), out(output), steps(demoScript()) {}

bool DemoRunner::advance(double elapsedMs) {
    while (next < steps.size() && steps[next].atMs <= elapsedMs) {
        perform(steps[next++]);
    }
    return next < steps.size();
}

void DemoRunner::perform(const DemoStep& step) {
    switch (step.action) {
    case DemoAction::kSay:
        std::fprintf(out, "-- %s\n", step.text);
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
    case DemoAction::kCursor:
        input.moveCursor(GetSystemMetrics(SM_CXSCREEN) / 2,
                         GetSystemMetrics(SM_CYSCREEN) / 2 + step.index);
        break;
    }
}

} // namespace host
