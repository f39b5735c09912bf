// The audio thread takes no mutex: this program interposes pthread_mutex_lock, trylock and
// unlock and counts, per thread, every call made to them. A thread standing for the host's
// audio thread runs callbacks with keys changing and automates parameters of every kind
// while the editor is open on the main thread; it must make no call at all. The main
// thread's next idle then shows what the automation set.
//
// Not built under ThreadSanitizer, whose runtime defines these functions itself.
#include "PluginObject.h"
#include "core/ParamIndex.h"
#include "editor/PerformerEditor.h"
#include "kit/Control.h"
#include "kit/OptionMenu.h"
#include "platform/headless/HeadlessInput.h"
#include "vst2/ModuleEntry.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

thread_local long mutexCalls = 0;

// Each forwards to the definition that follows this program's in the lookup order (the C
// library's, or a sanitizer's wrapper of it), found on first use: the dynamic linker's
// lookup takes no lock through these names.
template <typename Function>
Function* next(Function*& cached, const char* name) {
    if (!cached) {
        cached = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    }
    return cached;
}

using MutexFunction = int(pthread_mutex_t*);
MutexFunction* nextLock = nullptr;
MutexFunction* nextTrylock = nullptr;
MutexFunction* nextUnlock = nullptr;

} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    ++mutexCalls;
    return next(nextLock, "pthread_mutex_lock")(mutex);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    ++mutexCalls;
    return next(nextTrylock, "pthread_mutex_trylock")(mutex);
}
extern "C" int pthread_mutex_unlock(pthread_mutex_t* mutex) {
    ++mutexCalls;
    return next(nextUnlock, "pthread_mutex_unlock")(mutex);
}

namespace {

// Answers without a lock of its own, so that every count on the audio thread is the plug-in's.
intptr_t VSTCALL lockFreeHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == vst::audioMasterVersion ? 2400 : 1;
}

constexpr int kKeyA = 0x41;

TEST(MutexFreeTest, AudioThreadAutomatesAnOpenEditorWithoutAMutex) {
    headless::reset();
    vst::AEffect* effect = zabrinMain(lockFreeHost);
    ASSERT_NE(effect, nullptr);
    auto& plugin = testing_plugin::performerOf(effect);
    ASSERT_NE(testing_plugin::editionOf(effect).performerEditor(), nullptr);
    editor::PerformerEditor& editor = *testing_plugin::editionOf(effect).performerEditor();
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
    int parentWindow = 0;
    ASSERT_EQ(effect->dispatcher(effect, vst::effEditOpen, 0, 0, &parentWindow, 0.0f), 1);
    effect->dispatcher(effect, vst::effEditIdle, 0, 0, nullptr, 0.0f);

    struct Row {
        int32_t index;
        float value;
    };
    const Row automation[] = {
        {core::kParamVelocity, 0.25f}, // a knob and the display before it
        {core::kParamMouseOn, 1.0f},   // a switch
        {core::kParamLeftY, 2.0f},     // an axis menu
        {181, 1.0f},                   // key A's button
        {243, 72.0f},                  // key A's assignment, which has no control of its own
        {36, 1.0f},                    // a piano key
    };
    long countedBySelf = 0;
    long audioThreadCalls = -1;
    std::thread audio([&] {
        {
            // The count works: a mutex of this thread's own is seen.
            std::mutex probe;
            const long before = mutexCalls;
            std::lock_guard<std::mutex> lock(probe);
            countedBySelf = mutexCalls - before;
        }
        mutexCalls = 0;
        for (int i = 0; i < 8; ++i) {
            headless::setKeyDown(kKeyA, i % 2 == 0);
            effect->processReplacing(effect, nullptr, nullptr, 128);
            for (const Row& r : automation) {
                effect->setParameter(effect, r.index, r.value);
            }
        }
        audioThreadCalls = mutexCalls;
    });
    audio.join();
    EXPECT_EQ(countedBySelf, 1);
    EXPECT_EQ(audioThreadCalls, 0);

    EXPECT_TRUE(editor.isMarked(core::kParamVelocity));
    effect->dispatcher(effect, vst::effEditIdle, 0, 0, nullptr, 0.0f);
    for (const Row& r : automation) {
        EXPECT_FALSE(editor.isMarked(r.index)) << r.index;
        if (const kit::Control* c = editor.control(r.index); c && r.index != core::kParamLeftY) {
            EXPECT_EQ(c->getValue(), r.value) << r.index;
        }
    }
    EXPECT_EQ(editor.control(core::kParamVelocity - 1)->getValue(), 0.25f);
    EXPECT_EQ(plugin.getParameter(243), 72.0f);
    for (int32_t index : {core::kParamVelocity, core::kParamMouseOn, 181, 36}) {
        EXPECT_NE(editor.control(index), nullptr) << index;
    }
    auto* menu = dynamic_cast<kit::OptionMenu*>(editor.control(core::kParamLeftY));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentEntry(), 2);

    headless::setKeyDown(kKeyA, false);
    effect->dispatcher(effect, vst::effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
