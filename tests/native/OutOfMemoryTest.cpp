// Running out of memory is answered, never a crash, and leaves nothing behind. The replaced
// global operator new (ReplacedNew.h) throws std::bad_alloc at the Nth allocation once armed; for
// every N through the module entry, an editor open (the frame and every control the factory makes)
// and a reopen, the host gets a refusal, nothing is left half-made, and the next attempt
// succeeds. No exception leaves an entry point of the AEffect record, whatever an operation
// throws. LeakSanitizer checks at exit that nothing leaked (each test runs as its own process).
#include "BlockMidi.h"
#include "PluginObject.h"
#include "ReplacedNew.h"
#include "editor/PerformerEditor.h"
#include "groups/PianoGroup.h"
#include "kit/Bitmap.h"
#include "kit/Frame.h"
#include "platform/headless/HeadlessGui.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/AEffEditor.h"
#include "vst2/AudioEffectX.h"
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Runs `work` with its `n`th allocation failing; answers whether it got that far. Nothing
// may escape `work`.
bool failingAt(long n, const std::function<void()>& work) {
    const long before = replaced_new::failures();
    bool escaped = false;
    replaced_new::failAt(n);
    try {
        work();
    } catch (...) {
        escaped = true;
    }
    replaced_new::failAt(0);
    EXPECT_FALSE(escaped) << "an exception escaped at allocation " << n;
    return replaced_new::failures() > before;
}

long allocationsOf(const std::function<void()>& work) {
    const long start = replaced_new::allocations();
    work();
    return replaced_new::allocations() - start;
}

intptr_t VSTCALL quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// What a host saw of the on-screen piano's note 60 and of the gestures on its key.
struct PianoLog {
    int noteOns = 0;
    int noteOffs = 0;
    int gestureBegins = 0;
    int gestureEnds = 0;
};
PianoLog pianoLog;

intptr_t VSTCALL listeningHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    switch (opcode) {
    case vst::audioMasterVersion:
        return 2400;
    case vst::audioMasterBeginEdit:
        ++pianoLog.gestureBegins;
        return 1;
    case vst::audioMasterEndEdit:
        ++pianoLog.gestureEnds;
        return 1;
    case vst::audioMasterProcessEvents: {
        block_midi::forEachEvent(ptr, [](const block_midi::Event& e) {
            if (e.bytes[0] == 0x90 && e.bytes[1] == 60) {
                ++(e.bytes[2] != 0 ? pianoLog.noteOns : pianoLog.noteOffs);
            }
        });
        return 1;
    }
    default:
        return 0;
    }
}

int parentWindow; // a fake host window: the headless platform only needs a non-null handle

intptr_t dispatch(vst::AEffect* effect, int32_t opcode, intptr_t value = 0, void* ptr = nullptr) {
    return effect->dispatcher(effect, opcode, 0, value, ptr, 0.0f);
}

vst::PerformerEdition& pluginOf(vst::AEffect* effect) {
    return testing_plugin::editionOf(effect);
}

// Whichever allocation fails, the entry answers null, or an instance that plays without an
// editor when only the editor could not be made.
TEST(OutOfMemoryTest, ModuleEntryAnswersNullOrAnInstanceWithoutEditor) {
    headless::reset();
    headless::resetGui();
    vst::AEffect* reference = nullptr;
    const long needed = allocationsOf([&] { reference = zabrinMain(quietHost); });
    ASSERT_NE(reference, nullptr);
    dispatch(reference, vst::effClose);
    ASSERT_GT(needed, 0);

    int withoutEditor = 0;
    for (long n = 1; n <= needed; ++n) {
        vst::AEffect* effect = nullptr;
        EXPECT_TRUE(failingAt(n, [&] { effect = zabrinMain(quietHost); })) << "allocation " << n;
        if (effect) {
            ++withoutEditor;
            EXPECT_TRUE(pluginOf(effect).outOfMemory()) << "allocation " << n;
            EXPECT_EQ(effect->flags & vst::effFlagsHasEditor, 0) << "allocation " << n;
            EXPECT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 0);
            effect->processReplacing(effect, nullptr, nullptr, 64);
            dispatch(effect, vst::effClose);
        }
    }
    EXPECT_GT(withoutEditor, 0) << "some allocation must have been the editor's";
    vst::AEffect* effect = zabrinMain(quietHost);
    ASSERT_NE(effect, nullptr) << "memory back: the entry works again";
    EXPECT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 1);
    dispatch(effect, vst::effEditClose);
    dispatch(effect, vst::effClose);
}

// An instance whose editor could not be made carries on without one: it says so, declares no
// editor, refuses the editor's requests and still plays.
TEST(OutOfMemoryTest, InstanceWithoutEditorRefusesEditorRequests) {
    headless::reset();
    headless::resetGui();
    const long needed = allocationsOf([] { delete new vst::PerformerEdition(quietHost); });
    int withoutEditor = 0;
    for (long n = 1; n <= needed; ++n) {
        vst::PerformerEdition* plugin = nullptr;
        failingAt(n, [&] {
            try {
                plugin = new vst::PerformerEdition(quietHost);
            } catch (const std::bad_alloc&) {
                // the instance itself could not be made
            }
        });
        if (plugin && plugin->outOfMemory()) {
            ++withoutEditor;
            vst::AEffect* effect = plugin->getAeffect();
            EXPECT_EQ(plugin->performerEditor(), nullptr);
            EXPECT_EQ(plugin->getEditor(), nullptr);
            EXPECT_EQ(effect->flags & vst::effFlagsHasEditor, 0);
            vst::ERect* rect = nullptr;
            EXPECT_EQ(dispatch(effect, vst::effEditGetRect, 0, &rect), 0);
            EXPECT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 0);
            EXPECT_TRUE(headless::windows().empty());
            dispatch(effect, vst::effEditIdle);
            dispatch(effect, vst::effEditClose);
            effect->setParameter(effect, core::kParamMouseOn, 1.0f);
            EXPECT_EQ(effect->getParameter(effect, core::kParamMouseOn), 1.0f);
            effect->processReplacing(effect, nullptr, nullptr, 64);
        }
        delete plugin;
    }
    EXPECT_GT(withoutEditor, 0) << "some allocation must have been the editor's";
}

// Each N fails one open: from closed, and from open (a host that opens twice). The open
// answers 0 and leaves no window, no frame and no control holding a bitmap; the next open
// makes every control.
TEST(OutOfMemoryTest, FailedEditorOpenLeavesNothingAndTheNextOpenWorks) {
    headless::reset();
    headless::resetGui();
    vst::AEffect* effect = zabrinMain(quietHost);
    ASSERT_NE(effect, nullptr);
    vst::PerformerEdition& plugin = pluginOf(effect);
    editor::PerformerEditor& editor = *plugin.performerEditor();
    kit::Bitmap& background = *editor.backgroundBitmap();

    // The first open fills some of the platform's tables for good; count the second.
    ASSERT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 1);
    const int controlCount = editor.getFrame()->controlCount();
    ASSERT_GT(controlCount, 0);
    dispatch(effect, vst::effEditClose);
    const long needed =
        allocationsOf([&] { dispatch(effect, vst::effEditOpen, 0, &parentWindow); });
    ASSERT_NE(editor.getFrame(), nullptr);
    dispatch(effect, vst::effEditClose);
    ASSERT_EQ(background.referenceCount(), 1);

    auto expectClosed = [&](long n, const char* from) {
        EXPECT_EQ(editor.getFrame(), nullptr) << from << ", allocation " << n;
        EXPECT_EQ(plugin.performer().getEditorWindow(), nullptr) << from << ", allocation " << n;
        EXPECT_TRUE(headless::windows().empty()) << from << ", allocation " << n;
        EXPECT_EQ(background.referenceCount(), 1) << from << ", allocation " << n;
    };
    auto expectOpens = [&](long n) {
        ASSERT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 1) << "allocation " << n;
        ASSERT_NE(editor.getFrame(), nullptr);
        EXPECT_EQ(editor.getFrame()->controlCount(), controlCount) << "allocation " << n;
        EXPECT_EQ(headless::windows().size(), 1u);
    };

    for (long n = 1; n <= needed; ++n) {
        for (const char* from : {"closed", "open"}) {
            intptr_t answer = -1;
            EXPECT_TRUE(failingAt(
                n, [&] { answer = dispatch(effect, vst::effEditOpen, 0, &parentWindow); }))
                << from << ", allocation " << n;
            EXPECT_EQ(answer, 0) << from << ", allocation " << n;
            expectClosed(n, from);
            expectOpens(n); // leaves the editor open for the "open" round
        }
        dispatch(effect, vst::effEditClose);
    }
    dispatch(effect, vst::effClose);
}

// Calls that allocate while the editor is open (drawing makes canvases) run out of memory at
// each of their allocations without an exception reaching the host; the editor still works.
TEST(OutOfMemoryTest, EditorCallsRefuseQuietly) {
    headless::reset();
    headless::resetGui();
    vst::AEffect* effect = zabrinMain(quietHost);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 1);

    float level = 0.0f;
    const std::function<void()> calls[] = {
        [&] {
            level += 1.0f;
            effect->setParameter(effect, core::kParamVelocity, level); // a dirty knob to draw
            dispatch(effect, vst::effEditIdle);
        },
        [&] { dispatch(effect, vst::effSetProgram, (static_cast<int>(level) + 1) % 3); },
        [&] {
            dispatch(effect, vst::effEditClose);
            dispatch(effect, vst::effEditOpen, 0, &parentWindow);
        },
    };
    for (const auto& call : calls) {
        const long needed = allocationsOf(call);
        for (long n = 1; n <= needed; ++n) {
            failingAt(n, call);
        }
    }
    // Whatever failed, an editor comes back whole.
    dispatch(effect, vst::effEditClose);
    EXPECT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 1);
    EXPECT_EQ(headless::windows().size(), 1u);
    dispatch(effect, vst::effEditClose);
    dispatch(effect, vst::effClose);
}

// A piano key held while memory runs out (drawing changed controls, paint messages) still
// plays its note-off and closes its gesture when the button comes up.
TEST(OutOfMemoryTest, PianoKeyHeldWhileMemoryRunsOutIsReleased) {
    headless::reset();
    headless::resetGui();
    vst::AEffect* effect = zabrinMain(listeningHost);
    ASSERT_NE(effect, nullptr);
    vst::PerformerEdition& plugin = pluginOf(effect);
    dispatch(effect, vst::effMainsChanged, 1);
    ASSERT_EQ(dispatch(effect, vst::effEditOpen, 0, &parentWindow), 1);
    const groups::ParamDescriptor& key =
        *plugin.performer().parameterDescriptor(60 - groups::PianoGroup::kLowestNote);
    const int x = key.x + key.width / 2;
    const int y = key.y + key.height / 2;
    std::vector<headless::MouseStep> script;
    // The button held for a few polls, then up; made before any allocation may fail.
    auto prepare = [&] {
        script.assign(4, headless::MouseStep{true, false, false, x, y});
        script.push_back({false, false, false, x, y});
    };
    float velocity = 100.0f;
    auto holdKey = [&] {
        // A knob the host changes is drawn by the idle calls while the key is held.
        velocity = velocity == 100.0f ? 101.0f : 100.0f;
        effect->setParameter(effect, core::kParamVelocity, velocity);
        headless::setKeyDown(platform::kVkLeftButton, true);
        headless::setCursor(x, y);
        headless::scriptMouse(std::move(script));
        headless::click(plugin.performer().getEditorWindow(), {x, y});
        headless::setKeyDown(platform::kVkLeftButton, false);
    };
    prepare();
    holdKey(); // the first click fills some of the platform's tables for good
    effect->processReplacing(effect, nullptr, nullptr, 64);
    prepare();
    pianoLog = {};
    const long needed = allocationsOf(holdKey);
    effect->processReplacing(effect, nullptr, nullptr, 64);
    ASSERT_EQ(pianoLog.noteOns, 1) << "the click must reach the key";
    ASSERT_EQ(pianoLog.noteOffs, 1);

    for (long n = 1; n <= needed; ++n) {
        prepare();
        pianoLog = {};
        EXPECT_TRUE(failingAt(n, holdKey)) << "allocation " << n;
        effect->processReplacing(effect, nullptr, nullptr, 64);
        EXPECT_EQ(pianoLog.noteOffs, pianoLog.noteOns) << "allocation " << n;
        EXPECT_EQ(pianoLog.gestureEnds, pianoLog.gestureBegins) << "allocation " << n;
    }
    dispatch(effect, vst::effEditClose);
    dispatch(effect, vst::effClose);
}

// An effect whose every operation throws, to drive the AEffect entry points.
bool throwingEffectDeleted = false;

class ThrowingEditor : public vst::AEffEditor {
public:
    using vst::AEffEditor::AEffEditor;
    bool open(void*) override { throw std::runtime_error("open"); }
    void close() override { ++closes; }
    void idle() override { throw std::bad_alloc(); }
    int closes = 0;
};

class ThrowingEffect : public vst::AudioEffectX {
public:
    explicit ThrowingEffect(vst::HostCallback host) : vst::AudioEffectX(host, 1, 4) {}
    ~ThrowingEffect() override { throwingEffectDeleted = true; }
    void setParameter(int32_t, float) override { throw std::bad_alloc(); }
    float getParameter(int32_t) override { throw std::bad_alloc(); }
    void process(float**, float**, int32_t) override { throw std::bad_alloc(); }
    void processReplacing(float**, float**, int32_t) override { throw std::bad_alloc(); }
    void getParameterName(int32_t, char*) override { throw 42; }
    void suspend() override { throw std::bad_alloc(); }
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override {
        if (opcode == vst::effClose) {
            throw std::bad_alloc();
        }
        return vst::AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
};

TEST(OutOfMemoryTest, NoExceptionLeavesAnEntryPoint) {
    throwingEffectDeleted = false;
    auto* throwing = new ThrowingEffect(quietHost);
    auto* editor = new ThrowingEditor(throwing); // owned by the effect
    vst::AEffect* e = throwing->getAeffect();
    char text[64] = "";

    EXPECT_NO_THROW(e->setParameter(e, 0, 1.0f));
    float value = -1.0f;
    EXPECT_NO_THROW(value = e->getParameter(e, 0));
    EXPECT_EQ(value, 0.0f);
    EXPECT_NO_THROW(e->process(e, nullptr, nullptr, 64));
    EXPECT_NO_THROW(e->processReplacing(e, nullptr, nullptr, 64));

    struct Request {
        int32_t opcode;
        intptr_t value;
        void* ptr;
    };
    for (const Request& r :
         {Request{vst::effGetParamName, 0, text}, Request{vst::effMainsChanged, 0, nullptr},
          Request{vst::effEditIdle, 0, nullptr}, Request{vst::effEditOpen, 0, &parentWindow}}) {
        intptr_t answer = -1;
        EXPECT_NO_THROW(answer = e->dispatcher(e, r.opcode, 0, r.value, r.ptr, 0.0f))
            << "opcode " << r.opcode;
        EXPECT_EQ(answer, 0) << "opcode " << r.opcode;
    }
    EXPECT_EQ(editor->closes, 1) << "a failed open is undone by close";

    intptr_t answer = -1;
    EXPECT_NO_THROW(answer = e->dispatcher(e, vst::effClose, 0, 0, nullptr, 0.0f));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(throwingEffectDeleted) << "effClose deletes the instance even when it throws";
}

} // namespace
