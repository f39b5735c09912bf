/*
 * A test host that loads a plug-in library with dlopen, creates instances through its entry with a
 * callback that records every host request, and drives them from a paced audio thread.
 * PluginLibrary opens and closes the library and checks the loader's own list to see whether it is
 * really gone. PluginInstance::create routes the calls made during the entry to its HostRecord
 * through creatingHost until effect->user is set; later calls reach the record through user.
 * HostRecord keeps calls and MIDI under its mutex, and process brackets each block with
 * enterProcess and leaveProcess so that events sent from the audio thread can be told apart.
 * AudioThread runs one block per block period until it is stopped.
 */
#include "NativeHost.h"

#include "BlockMidi.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>

namespace x11_test {

namespace {

// The record whose callback `main` reaches before the instance has a record of its own.
std::mutex creationMutex;
// Non-null only while create holds creationMutex, so the instances created at any one time never
// share this slot.
std::atomic<HostRecord*> creatingHost{nullptr};

intptr_t hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                      void* ptr, float opt) {
    // user is set only after the entry returns, so calls made inside the entry, and calls without
    // an effect, fall back to the record being created; with neither, the answer is 0.
    HostRecord* host =
        effect && effect->user ? static_cast<HostRecord*>(effect->user) : creatingHost.load();
    return host ? host->answer(effect, opcode, index, value, ptr, opt) : 0;
}

// Host requests the plug-in does not name itself but hosts answer.
constexpr int32_t kGetSampleRate = 16;
constexpr int32_t kGetBlockSize = 17;

} // namespace

bool PluginLibrary::open(const std::string& file, std::string& error) {
    // Desktop hosts have cairo loaded for their own toolkit, so it stays when a plug-in
    // library goes. Kept loaded here too: unloaded with zabrin.so, its global caches would lose
    // their roots and read as leaks.
    static void* const cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    (void)cairo;
    path = file;
    handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = dlerror();
        return false;
    }
    pluginMain = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
    mainEntry = reinterpret_cast<Entry>(dlsym(handle, "main"));
    // open fails unless both entries resolve; a library that did load keeps its handle, and close
    // releases it.
    if (!pluginMain || !mainEntry) {
        error = "VSTPluginMain or main is missing";
        return false;
    }
    return true;
}

bool PluginLibrary::close() {
    if (!handle) {
        return false;
    }
    dlclose(handle);
    handle = nullptr;
    pluginMain = mainEntry = nullptr;
    // Success means the loader no longer lists the path after dlclose; a library that stays
    // mapped, for example one still held by another handle, gives false.
    return !isLoaded(path);
}

bool PluginLibrary::isLoaded(const std::string& file) {
    // The loader's own list of objects, not a dlopen with RTLD_NOLOAD: ThreadSanitizer's
    // dlopen answers that probe with a handle even for a library that is gone.
    struct Search {
        const std::string& path;
        bool found;
    } search{file, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // An exact string match against the loader's recorded name; returning 0 lets the walk
            // go on through every object.
            s->found |= info->dlpi_name && s->path == info->dlpi_name;
            return 0;
        },
        &search);
    return search.found;
}

std::vector<HostCall> HostRecord::takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<HostCall> taken;
    // Swapping hands over everything recorded so far and leaves the record empty, so each call is
    // returned exactly once.
    taken.swap(calls);
    return taken;
}

std::vector<MidiEvent> HostRecord::takeMidi() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<MidiEvent> taken;
    taken.swap(midi);
    return taken;
}

std::vector<MidiEvent> HostRecord::waitForMidi(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    // After the timeout it returns whatever has arrived, which may be fewer than count events; the
    // caller checks the size.
    arrived.wait_for(lock, timeout, [&] { return midi.size() >= count; });
    std::vector<MidiEvent> taken;
    taken.swap(midi);
    return taken;
}

void HostRecord::enterProcess() {
    processThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void HostRecord::leaveProcess() {
    // After this, callbacks are no longer marked as coming from the audio thread. The position
    // advances one block per process call: after three blocks, audioMasterGetTime reports 3 *
    // kBlockSize.
    processThread.store(std::thread::id(), std::memory_order_release);
    samplePosition.fetch_add(kBlockSize, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex);
    // The events of the block's last call become visible only here, so waiters see them once the
    // block has ended.
    if (!lastCallOfBlock.empty()) {
        midi.insert(midi.end(), lastCallOfBlock.begin(), lastCallOfBlock.end());
        lastCallOfBlock.clear();
        arrived.notify_all();
    }
}

intptr_t HostRecord::answer(vst::AEffect* effect, int32_t opcode, int32_t, intptr_t value,
                            void* ptr, float) {
    // This is read before locking and compared with the thread that is inside process.
    const bool onAudioThread =
        processThread.load(std::memory_order_acquire) == std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex);
    // Every request is logged, including unknown opcodes, which answer 0.
    calls.push_back({opcode, value, effect != nullptr});
    switch (opcode) {
    case vst::audioMasterVersion:
        return versionAnswer;
    case vst::audioMasterWantMidi:
        return 1;
    case kGetSampleRate:
        return static_cast<intptr_t>(kSampleRate);
    case kGetBlockSize:
        return kBlockSize;
    case vst::audioMasterGetTime:
        // Position and rate only; its flags (zero) say that no musical time is known.
        timeRecord.fill(0.0);
        timeRecord[0] = static_cast<double>(samplePosition.load(std::memory_order_relaxed));
        timeRecord[1] = kSampleRate;
        return reinterpret_cast<intptr_t>(timeRecord.data());
    case vst::audioMasterProcessEvents: {
        if (!ptr) {
            return 0;
        }
        // While keepLast is set, each call on the audio thread replaces the previous call's
        // events, so only the block's last call survives until leaveProcess.
        const bool keepLast = keepLastCallOfBlock && onAudioThread;
        if (keepLast) {
            lastCallOfBlock.clear();
        }
        block_midi::forEachEvent(ptr, [&](const block_midi::Event& e) {
            MidiEvent m{};
            m.type = e.type;
            m.byteSize = e.byteSize;
            m.deltaFrames = e.deltaFrames;
            m.onAudioThread = onAudioThread;
            m.bytes = e.bytes;
            (keepLast ? lastCallOfBlock : midi).push_back(m);
        });
        arrived.notify_all();
        return 1;
    }
    default:
        return 0;
    }
}

std::unique_ptr<PluginInstance> PluginInstance::create(Entry entry, HostRecord& host) {
    vst::AEffect* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(creationMutex);
        creatingHost.store(&host);
        record = entry(&hostCallback);
        if (record) {
            record->user = &host;
        }
        creatingHost.store(nullptr);
    }
    if (!record) {
        return nullptr;
    }
    return std::unique_ptr<PluginInstance>(new PluginInstance(record, host));
}

PluginInstance::~PluginInstance() {
    close();
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    // After close, record is null and every dispatch answers 0.
    return record ? record->dispatcher(record, opcode, index, value, ptr, opt) : 0;
}

void PluginInstance::switchOn() {
    dispatch(vst::effOpen);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, kSampleRate);
    dispatch(vst::effSetBlockSize, 0, kBlockSize);
    dispatch(vst::effMainsChanged, 0, 1);
}

void PluginInstance::process(int32_t frames) {
    // No audio pins: the host passes arrays that the plug-in must not need.
    float* none[1] = {nullptr};
    hostRecord.enterProcess();
    record->processReplacing(record, none, none, frames);
    hostRecord.leaveProcess();
}

intptr_t PluginInstance::close() {
    if (!record) {
        return 0;
    }
    const intptr_t answer = dispatch(vst::effClose);
    // Nulled so that the destructor's close does not send effClose a second time.
    record = nullptr;
    return answer;
}

AudioThread::AudioThread(std::vector<PluginInstance*> instances)
    : AudioThread([instances] {
          for (PluginInstance* plugin : instances) {
              plugin->process(kBlockSize);
          }
      }) {}

AudioThread::AudioThread(std::function<void()> block) {
    thread = std::thread([this, block = std::move(block)] {
        // The period is derived from the block size and the sample rate: for example, 512 frames
        // at 48000 Hz give 10666 µs.
        const auto period = std::chrono::microseconds(
            static_cast<int64_t>(1e6 * kBlockSize / static_cast<double>(kSampleRate)));
        // next advances by whole periods from the start rather than from each wake, so the
        // schedule does not drift; a block that overruns makes sleep_until return at once.
        auto next = std::chrono::steady_clock::now();
        while (running.load(std::memory_order_acquire)) {
            block();
            count.fetch_add(1, std::memory_order_acq_rel);
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
}

AudioThread::~AudioThread() {
    stop();
}

void AudioThread::stop() {
    // The loop checks running only between blocks, so stop waits for the current block to finish;
    // joinable covers a second call from the destructor.
    running.store(false, std::memory_order_release);
    if (thread.joinable()) {
        thread.join();
    }
}

int threadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            // Skips "." and "..", so the count is the number of threads in the process; it is 0 if
            // /proc cannot be opened.
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}

} // namespace x11_test
