// A hostile host for a long session: a third thread of its own calls setParameter without
// pause (any index, in range and beyond, with any float: NaN, infinities, 1e30) while the
// editor is open on the host's interface thread and the audio thread calls processReplacing.
// Meanwhile the interface thread idles the editor, switches programs, closes and reopens
// the editor, and keys and mouse buttons go down and up on the desktop. At the end the
// plug-in has not crashed, every MIDI message that reached the host was well formed, every
// Note On was answered by its note-off, and the editor still paints. It presses keys and
// puts a window on the desktop, so it runs with the input tests.
#include "LiveEditorFixture.h"

#include "engine/PanelGroup.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace wine_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The length of the session. The whole Wine suite, this minute included, takes about a
// minute and a half on two cores, well inside CI's budget, so CI runs the full minute.
constexpr std::chrono::seconds kSessionLength{60};

constexpr int32_t kNumParams = 277;
constexpr int32_t kKeyboardOn = 142;
constexpr int32_t kMouseOn = 143;
constexpr int32_t kFirstAxisMenu = 148;   // 148-151
constexpr int32_t kFirstAssignment = 214; // 214-275, the computer keys' notes
constexpr int32_t kMidiChannel = 276;
constexpr Rgb kLineColour{33, 33, 33};
constexpr Rgb kScribble{255, 0, 255}; // a colour the editor never paints

// Values only a hostile host sets, mixed into the ordinary ones.
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kHostileValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                kInf,
                                -kInf,
                                1e30f,
                                -1e30f,
                                2147483648.0f,
                                -2147483904.0f,
                                std::numeric_limits<float>::denorm_min(),
                                -0.0f,
                                -1.0f,
                                -2.0f,
                                -3.0f,
                                -4.0f,
                                127.5f};
// Indices beyond the 277 parameters that such a host may use as well.
const int32_t kHostileIndices[] = {-1,
                                   kNumParams,
                                   kNumParams + 1,
                                   100000,
                                   std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()};

// Keys that play notes, hold the sustain pedal or shift the octave in the factory programs.
const int kKeys[] = {'A', 'S', 'D', 'F', 'G', 'H',      'J',     'K',     'W',
                     'E', 'T', 'Z', 'X', 'C', VK_SPACE, VK_LEFT, VK_RIGHT};

// A value such as a host's automation lane sends to parameter `index`: a note or key
// function code for a key's assignment, an entry of an axis menu, a channel, 0 or 1 for a
// button, anything from 0 to 1 for a knob.
float plausibleValue(int32_t index, std::mt19937& random) {
    if (index >= kFirstAssignment && index < kMidiChannel) {
        return static_cast<float>(static_cast<int>(random() % 119) - 11);
    }
    if (index == kMidiChannel) {
        return static_cast<float>(1 + random() % 16);
    }
    if (index >= kFirstAxisMenu && index < kFirstAxisMenu + 4) {
        return static_cast<float>(random() % engine::PanelGroup::kMenuEntryCount);
    }
    if (index < 133 || index >= kFirstAxisMenu + 4) {
        return static_cast<float>(random() % 2);
    }
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

// The pointer moves and the buttons go down only here, away from the test's window: the
// mouse plays the controller, it does not click the editor.
constexpr RECT kMouseArea{650, 350, 1000, 750};

// Every Note On must be answered by a note-off of the same note on the same channel.
class NoteBalance {
public:
    void add(const Bytes& b) {
        if ((b[0] & 0xF0) != 0x90) {
            return;
        }
        int& count = sounding[(b[0] & 0x0F) * 128 + b[1]]; // channel and note
        if (b[2] != 0) {
            ++count;
            ++ons;
        } else if (count > 0) {
            --count;
        }
    }
    std::vector<int> stillSounding() const {
        std::vector<int> notes;
        for (const auto& [note, count] : sounding) {
            if (count > 0) {
                notes.push_back(note);
            }
        }
        return notes;
    }
    int noteOns() const { return ons; }

private:
    std::map<int, int> sounding;
    int ons = 0;
};

// Why a message is malformed, or null when it is well formed: a Note On, Control Change,
// Channel Pressure or Pitch Bend (on any channel: automation moves the MIDI channel), data
// bytes below 0x80, the fourth byte 0, delivered as a 24-byte MIDI event at the block's
// start from inside processReplacing.
const char* malformation(const host::MidiRecord& m) {
    if (m.type != vst::kVstMidiType || m.byteSize != 24) {
        return "not a 24-byte MIDI event";
    }
    if (m.deltaFrames != 0) {
        return "not at the block's start";
    }
    if (!m.duringProcess) {
        return "handed over outside processReplacing";
    }
    const uint8_t status = m.bytes[0] & 0xF0;
    if (status != 0x90 && status != 0xB0 && status != 0xD0 && status != 0xE0) {
        return "a status other than Note On, Control Change, Pressure or Pitch Bend";
    }
    if (m.bytes[1] >= 0x80 || m.bytes[2] >= 0x80) {
        return "a data byte of 0x80 or more";
    }
    if (status == 0xD0 && m.bytes[2] != 0) {
        return "Channel Pressure with a second data byte";
    }
    if (m.bytes[3] != 0) {
        return "a fourth byte other than 0";
    }
    return nullptr;
}

// Something the interface thread does every `period`.
struct Every {
    explicit Every(milliseconds p) : period(p), next(Clock::now() + p) {}
    milliseconds period;
    Clock::time_point next;
    bool due(Clock::time_point now) {
        if (now < next) {
            return false;
        }
        next = now + period;
        return true;
    }
};

class AutomationThreadTest : public LiveEditorTest {
protected:
    void TearDown() override {
        stopAutomation();
        LiveEditorTest::TearDown();
    }

    // The host's third thread: setParameter and getParameter as fast as it can, with a
    // millisecond's rest every 64 calls so that the two cores keep up with the rest. It leaves
    // the keyboard and mouse switches on, so that the session keeps playing.
    void startAutomation() {
        automation = std::thread([this] {
            std::mt19937 random(20240607);
            std::uniform_int_distribution<int32_t> anyIndex(0, kNumParams - 1);
            std::uniform_real_distribution<float> wide(-5.0f, 130.0f);
            int64_t calls = 0;
            while (!automationStop.load()) {
                for (int i = 0; i < 64; ++i) {
                    const int32_t index =
                        random() % 16 == 0 ? kHostileIndices[random() % std::size(kHostileIndices)]
                                           : anyIndex(random);
                    if (index == kKeyboardOn || index == kMouseOn) {
                        continue;
                    }
                    const uint32_t kind = random() % 4;
                    const float value = kind == 0
                                            ? kHostileValues[random() % std::size(kHostileValues)]
                                        : kind == 1 ? wide(random)
                                                    : plausibleValue(index, random);
                    plugin->setParameter(index, value);
                    plugin->getParameter(index);
                    ++calls;
                }
                automationCalls.store(calls);
                Sleep(1);
            }
        });
    }
    void stopAutomation() {
        automationStop = true;
        if (automation.joinable()) {
            automation.join();
        }
    }

    // Takes the MIDI that reached the host and checks each message.
    void checkMidi() {
        for (const host::MidiRecord& m : recorder.takeMidi()) {
            ++messages;
            if (const char* fault = malformation(m)) {
                ADD_FAILURE() << "malformed MIDI " << std::hex << int{m.bytes[0]} << " "
                              << int{m.bytes[1]} << " " << int{m.bytes[2]} << " " << int{m.bytes[3]}
                              << ": " << fault;
            }
            balance.add(m.bytes);
        }
        recorder.takeCalls(); // the calls themselves are not needed: keep memory flat
    }

    std::thread automation;
    std::atomic<bool> automationStop{false};
    std::atomic<int64_t> automationCalls{0};
    NoteBalance balance;
    int64_t messages = 0;
};

TEST_F(AutomationThreadTest, SetParameterFromAThirdThreadWhileTheEditorAndAudioRun) {
    std::mt19937 random(7);
    std::vector<int> held;
    bool buttonsHeld[2] = {false, false};
    int programSwitches = 0;
    int reopenings = 0;
    Every press{milliseconds(40)};
    Every mouse{milliseconds(300)};
    Every program{milliseconds(250)};
    Every reopen{milliseconds(1000)};
    Clock::time_point reopenAt = Clock::time_point::max();

    // The keyboard and the mouse switched on in the three programs the session cycles through.
    for (int p : {1, 2, 0}) {
        plugin->setParameter(kKeyboardOn, 1.0f);
        plugin->setParameter(kMouseOn, 1.0f);
        plugin->dispatch(vst::effSetProgram, 0, p); // saves the live values, loads p's
    }

    startAutomation();
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + kSessionLength;
    for (Clock::time_point now = start; now < end; now = Clock::now()) {
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        if (press.due(now)) {
            // A few keys down at a time, in changing order.
            if (held.size() < 3 && random() % 2 == 0) {
                const int key = kKeys[random() % std::size(kKeys)];
                if (std::find(held.begin(), held.end(), key) == held.end() && input.keyDown(key)) {
                    held.push_back(key);
                }
            } else if (!held.empty()) {
                const size_t which = random() % held.size();
                input.keyUp(held[which]);
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(which));
            }
        }
        if (mouse.due(now)) {
            input.moveCursor(
                kMouseArea.left + static_cast<int>(random() % (kMouseArea.right - kMouseArea.left)),
                kMouseArea.top + static_cast<int>(random() % (kMouseArea.bottom - kMouseArea.top)));
            const int b = static_cast<int>(random() % 2);
            const auto button =
                b == 0 ? host::MouseButton::kPrimary : host::MouseButton::kSecondary;
            buttonsHeld[b] = buttonsHeld[b] ? !input.buttonUp(button) : input.buttonDown(button);
        }
        if (program.due(now)) {
            plugin->dispatch(vst::effSetProgram, 0, ++programSwitches % 3);
        }
        if (reopen.due(now)) {
            plugin->dispatch(vst::effEditClose);
            reopenAt = now + milliseconds(100); // idles and automation meet a closed editor
        }
        if (now >= reopenAt) {
            ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
            reopenAt = Clock::time_point::max();
            ++reopenings;
        }
        checkMidi();
        Sleep(2);
    }
    stopAutomation();
    if (!window.editor()) {
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
    }

    // Everything up, with the keyboard and the mouse switched on for the engine to see it:
    // setProgram with the current program runs every item's onChange on the live values.
    input.releaseAll();
    plugin->setParameter(kKeyboardOn, 1.0f);
    plugin->setParameter(kMouseOn, 1.0f);
    plugin->dispatch(vst::effSetProgram, 0, plugin->dispatch(vst::effGetProgram));
    for (int i = 0; i < 10; ++i) {
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
        Sleep(10);
    }
    checkMidi();
    std::printf("%lld setParameter calls, %lld audio blocks, %lld MIDI messages (%d Note On), "
                "%d program switches, %d reopenings in %lld s\n",
                static_cast<long long>(automationCalls.load()),
                static_cast<long long>(clock->blocks()), static_cast<long long>(messages),
                balance.noteOns(), programSwitches, reopenings,
                static_cast<long long>(kSessionLength.count()));

    // The session did what it was meant to: the threads ran and the keys played.
    const int64_t seconds = kSessionLength.count();
    EXPECT_GT(automationCalls.load(), 1000 * seconds);
    EXPECT_GT(clock->blocks(), 48000 / kBlock * seconds / 2) << "the audio thread stalled";
    EXPECT_GT(balance.noteOns(), 0);
    EXPECT_EQ(balance.stillSounding(), std::vector<int>{}) << "Note On without its note-off";

    // The editor still paints: scribble over it, ask for a repaint, and the panel with its
    // drawn lines is back with no scribble left.
    HWND editor = window.editor();
    ASSERT_NE(editor, nullptr);
    HDC dc = GetDC(editor);
    HBRUSH scribble = CreateSolidBrush(RGB(kScribble.red, kScribble.green, kScribble.blue));
    const RECT all{0, 0, 554, 250};
    FillRect(dc, &all, scribble);
    DeleteObject(scribble);
    ReleaseDC(editor, dc);
    InvalidateRect(editor, nullptr, FALSE);
    const EditorWindow::Capture shot = window.capture();
    ASSERT_EQ(shot.width, 554);
    ASSERT_EQ(shot.height, 250);
    const POINT onLines[] = {{25, 190}, {25, 241}, {530, 190}, {530, 241}, {245, 179}};
    for (POINT p : onLines) {
        EXPECT_EQ(shot.at(p.x, p.y), kLineColour) << p.x << "," << p.y;
    }
    EXPECT_EQ(std::count(shot.pixels.begin(), shot.pixels.end(), kScribble), 0);
}

} // namespace
