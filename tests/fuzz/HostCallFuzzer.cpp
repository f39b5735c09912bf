// Decodes its input into a sequence of host calls and plays them on a plug-in, as a
// hostile host would: dispatcher opcodes 0-80 with any index, value and option and a
// sensible buffer, setParameter and getParameter with any index and float, audio callbacks
// with scripted key and mouse states, mouse polls and on-screen piano notes, and the editor
// opened, idled, painted, clicked and closed on the headless platform, and the panel's
// settings given hostile floats (NaN, infinities, huge values, denormals) that take effect
// at once, as an editor change does. Any crash, sanitizer report or malformed MIDI byte is
// a finding.
#include "BlockMidi.h"
#include "PluginObject.h"
#include "platform/headless/HeadlessGui.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/ModuleEntry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Reads the fuzzer's bytes as a stream of small integers; zeros once it runs dry.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v = (v << 8) | byte();
        }
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

intptr_t VSTCALL fuzzHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
    case vst::audioMasterVersion:
        return 2400;
    case vst::audioMasterProcessEvents: {
        block_midi::forEachEvent(ptr, [](const block_midi::Event& e) {
            const uint8_t status = e.bytes[0];
            if ((status & 0x0F) != 0 || status < 0x90 || (e.bytes[1] & 0x80) ||
                (e.bytes[2] & 0x80) || e.bytes[3] != 0 || e.byteSize != 24) {
                std::abort(); // a malformed message reached the host
            }
        });
        return 1;
    }
    default:
        return 0;
    }
}

// Virtual-key codes worth pressing: the computer keys and the mouse buttons.
constexpr int kKeys[] = {0x01, 0x02, 0x20, 0x25, 0x27, 0x41, 0x53, 0x44, 0x46, 0x51, 0x57, 0xC0};

// The settings the engine computes with: "velo", "tran", "qwe on", "mou on", "sens", "midi",
// the four axis menus, and the assignments of the keys A and Q.
constexpr int32_t kEngineSettings[] = {136, 138, 142, 143, 145, 147, 148, 149, 150, 151, 243, 229};

// Floats a careless or hostile host may set, drawn half of the time; the other half takes
// the input's raw bits.
float hostileFloat(Input& in) {
    using Limits = std::numeric_limits<float>;
    const float values[] = {Limits::quiet_NaN(),
                            Limits::infinity(),
                            -Limits::infinity(),
                            1e30f,
                            -1e30f,
                            Limits::denorm_min(),
                            -Limits::denorm_min(),
                            Limits::max(),
                            Limits::lowest(),
                            0.0f,
                            1.0f,
                            8.0f,
                            9.0f};
    const uint8_t pick = in.byte();
    return (pick & 0x80) != 0 ? in.f32() : values[pick % std::size(values)];
}

// A host window for the editor to open in; the headless platform only records it.
void* const kParentWindow = reinterpret_cast<void*>(0x1000);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    headless::reset();
    headless::resetGui();
    Input in(data, size);
    headless::setButtonsSwapped(in.byte() & 1);
    vst::AEffect* effect = zabrinMain(fuzzHost);
    if (!effect) {
        return 0;
    }
    alignas(16) char buffer[512];
    while (!in.empty() && effect) {
        auto* plugin = &testing_plugin::performerOf(effect);
        // Operation bytes from 240 on give a setting a hostile value; the others keep their
        // meaning.
        const uint8_t operation = in.byte();
        switch (operation >= 240 ? 12 : operation % 12) {
        case 0:
        case 1: { // a dispatcher call
            const int32_t opcode = in.byte() % 81;
            const int32_t index = in.i32();
            const intptr_t value = in.i32();
            const float opt = in.f32();
            std::memset(buffer, 0, sizeof buffer);
            const size_t textLength = in.byte() % 300;
            for (size_t i = 0; i < textLength; ++i) {
                buffer[i] = static_cast<char>(in.byte() | 1);
            }
            void* ptr = buffer;
            if (opcode == vst::effEditOpen) {
                ptr = kParentWindow;
            }
            effect->dispatcher(effect, opcode, index, value, ptr, opt);
            if (opcode == vst::effClose) {
                effect = nullptr;
            }
            break;
        }
        case 2:
            effect->setParameter(effect, in.i32() % 300, in.f32());
            break;
        case 3:
            (void)effect->getParameter(effect, in.i32());
            break;
        case 4: {
            const uint8_t keys = in.byte();
            headless::setKeyDown(kKeys[keys % std::size(kKeys)], keys & 0x80);
            effect->processReplacing(effect, nullptr, nullptr, 64);
            break;
        }
        case 5:
            headless::setCursor(in.i32() % 100000, in.i32() % 100000);
            plugin->pollMouse();
            break;
        case 6: {
            const int32_t note = in.i32() % 200;
            plugin->pianoNoteOn(note);
            plugin->pianoNoteOff(note);
            break;
        }
        case 7:
            effect->dispatcher(effect, vst::effSetProgram, 0, in.byte() % core::kNumPrograms,
                               nullptr, 0.0f);
            break;
        case 8:
            effect->dispatcher(effect, vst::effEditOpen, 0, 0, kParentWindow, 0.0f);
            break;
        case 9:
            effect->dispatcher(effect, vst::effEditClose, 0, 0, nullptr, 0.0f);
            break;
        case 10: // a click with a scripted drag, and a popup menu's answer
            if (platform::WindowHandle window = plugin->getEditorWindow()) {
                const uint8_t buttons = in.byte();
                const platform::Point at{in.byte() % 560, in.byte() % 256};
                std::vector<headless::MouseStep> steps(in.byte() % 6);
                for (headless::MouseStep& step : steps) {
                    const uint8_t b = in.byte();
                    step = {(b & 1) != 0, (b & 2) != 0, (b & 4) != 0, at.x + in.byte() % 64 - 32,
                            at.y + in.byte() % 64 - 32};
                }
                headless::scriptMouse(steps);
                headless::queuePopupAnswer(static_cast<int8_t>(in.byte()) % 12);
                headless::setKeyDown(platform::kVkLeftButton, buttons & 1);
                headless::setKeyDown(platform::kVkRightButton, buttons & 2);
                headless::setKeyDown(platform::kVkMiddleButton, buttons & 4);
                headless::setKeyDown(0x11, buttons & 8); // control
                headless::click(window, at);
            }
            break;
        case 11:
            if (platform::WindowHandle window = plugin->getEditorWindow()) {
                headless::paintAll(window);
            }
            effect->dispatcher(effect, vst::effEditIdle, 0, 0, nullptr, 0.0f);
            break;
        case 12: { // a hostile setting, in effect at once
            const int32_t index = kEngineSettings[in.byte() % std::size(kEngineSettings)];
            plugin->setParameter(index, hostileFloat(in));
            const core::GroupItem item = plugin->findGroup(index);
            item.group->onChange(item.local);
            break;
        }
        }
    }
    if (effect) {
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
    }
    return 0;
}
