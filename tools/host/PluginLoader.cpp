/*
 * Loads the plug-in library and its exported `main`, makes an instance through it, and answers
 * every call the plug-in makes back to the host. Calls reach a HostRecorder through the effect
 * record's `user` field or, while `main` runs, through a recorder published under a mutex. The
 * recorder counts opcodes, logs calls under its own mutex, and keeps or forwards the MIDI of
 * audioMasterProcessEvents. PluginInstance::process brackets each processReplacing with
 * beginProcess and endProcess, so calls made inside it are marked as made during process and carry
 * the block's sample time.
 */
#include "PluginLoader.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// The recorder that receives the calls made while `main` runs, before the instance's
// record exists (audioMasterVersion comes with a null effect). Set only under the mutex.
std::mutex creationMutex;
// Only create() stores here, and it clears the pointer before releasing creationMutex, so
// concurrent create() calls take turns publishing their recorder.
std::atomic<HostRecorder*> creatingRecorder{nullptr};

// Turns the thread's last error into text of the form "error N: text". FormatMessageA ends its
// text with a line break, which the loop strips. With no system text only the number remains.
std::string lastErrorText() {
    // Read first, before any other call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    char text[256] = {};
    // The zero-filled buffer and the size less one keep a terminator even when the text fills the
    // buffer.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof(text) - 1, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

} // namespace

PluginLibrary::~PluginLibrary() {
    if (module) {
        FreeLibrary(static_cast<HMODULE>(module));
    }
}

// The previous module stays loaded until the new one has proved to export `main`. On any failure
// the object keeps what it had and `error` says why.
bool PluginLibrary::load(const std::string& path, std::string& error) {
    HMODULE loaded = LoadLibraryA(path.c_str());
    if (!loaded) {
        error = "cannot load " + path + " (" + lastErrorText() + ")";
        return false;
    }
    auto found =
        reinterpret_cast<PluginEntry>(reinterpret_cast<void*>(GetProcAddress(loaded, "main")));
    if (!found) {
        error = path + " exports no `main`: not a VST 2.x plug-in";
        FreeLibrary(loaded);
        return false;
    }
    if (module) {
        FreeLibrary(static_cast<HMODULE>(module));
    }
    module = loaded;
    mainEntry = found;
    return true;
}

// Hands over the log and empties it in one step under the mutex, so no call is lost or seen twice
// between the read and the clear.
std::vector<HostCallRecord> HostRecorder::takeCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<HostCallRecord> taken;
    taken.swap(calls);
    return taken;
}

// Copies without clearing, so a later takeCalls still returns these calls.
std::vector<HostCallRecord> HostRecorder::callsWith(int32_t opcode) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<HostCallRecord> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [opcode](const HostCallRecord& c) { return c.opcode == opcode; });
    return found;
}

std::vector<MidiRecord> HostRecorder::takeMidi() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<MidiRecord> taken;
    taken.swap(midi);
    return taken;
}

// blockTime is written before processThread's release store, so a callback that finds its own
// thread id (acquire in answer) also sees this block's time.
void HostRecorder::beginProcess(int64_t sampleTime) {
    blockTime.store(sampleTime, std::memory_order_relaxed);
    processThread.store(GetCurrentThreadId(), std::memory_order_release);
}

// Clearing processThread first means later callbacks no longer count as during process. The
// held-back events of the block's last call are appended once per block; under kKeepEveryCall the
// list is empty and nothing is added.
void HostRecorder::endProcess() {
    processThread.store(0, std::memory_order_release);
    std::lock_guard<std::mutex> lock(mutex);
    midi.insert(midi.end(), lastCallOfBlock.begin(), lastCallOfBlock.end());
    lastCallOfBlock.clear();
}

// Opcodes below 0 or from 64 up are never counted and read as 0.
uint32_t HostRecorder::callCount(int32_t opcode) const {
    return opcode >= 0 && opcode < kCountedOpcodes
               ? counts[static_cast<size_t>(opcode)].load(std::memory_order_acquire)
               : 0;
}

namespace {

// The four MIDI bytes are copied only for MIDI events; other types keep the zeroed bytes of the
// value-initialised record.
MidiRecord midiRecordOf(const vst::VstEvent& event, int64_t sampleTime, bool inProcess) {
    MidiRecord record{};
    record.type = event.type;
    record.byteSize = event.byteSize;
    record.deltaFrames = event.deltaFrames;
    if (event.type == vst::kVstMidiType) {
        const auto& m = reinterpret_cast<const vst::VstMidiEvent&>(event);
        std::memcpy(record.bytes.data(), m.midiData, 4);
    }
    record.sampleTime = sampleTime;
    record.duringProcess = inProcess;
    return record;
}

} // namespace

// Every call is counted first. With a sink, MIDI goes straight to it, without the mutex and
// without a log entry. Every other call is logged under the mutex and answered as a DAW would: the
// version, yes to wanting MIDI, 1 for delivered events, 0 otherwise.
intptr_t HostRecorder::answer(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                              void* ptr, float opt) {
    // Outside a block the stored id is 0, which GetCurrentThreadId does not return, so this is
    // false.
    const bool inProcess = processThread.load(std::memory_order_acquire) == GetCurrentThreadId();
    if (opcode >= 0 && opcode < kCountedOpcodes) {
        counts[static_cast<size_t>(opcode)].fetch_add(1, std::memory_order_acq_rel);
    }
    MidiSink* sink = midiSink.load(std::memory_order_acquire);
    if (sink && opcode == vst::audioMasterProcessEvents) {
        const auto* events = static_cast<const vst::VstEvents*>(ptr);
        const int64_t time = blockTime.load(std::memory_order_relaxed);
        // A null event list gives no records and the answer 0; null entries in the list are
        // skipped.
        for (int32_t i = 0; events && i < events->numEvents; ++i) {
            if (const vst::VstEvent* event = events->events[i]) {
                sink->receive(midiRecordOf(*event, time, inProcess));
            }
        }
        return events ? 1 : 0;
    }
    // Called before the lock is taken, so a handler that calls back into this recorder (takeCalls,
    // takeMidi) does not block on the non-recursive mutex.
    if (opcode == vst::audioMasterIdle && idleHandler) {
        idleHandler();
    }
    std::lock_guard<std::mutex> lock(mutex);
    // withEffect records only whether the effect pointer was non-null; calls made while `main`
    // runs log false.
    calls.push_back({opcode, index, value, opt, effect != nullptr, inProcess});
    switch (opcode) {
    case vst::audioMasterVersion:
        return versionAnswer;
    case vst::audioMasterWantMidi:
        return 1;
    case vst::audioMasterProcessEvents: {
        auto* events = static_cast<vst::VstEvents*>(ptr);
        if (!events) {
            return 0;
        }
        // Under kKeepLastCallOfBlock each call inside a block discards what earlier calls in that
        // block left. Calls with 3 and then 2 events leave only the 2, which endProcess moves into
        // `midi`. Calls outside processReplacing always go straight to `midi`.
        const bool keepLast = inProcess && eventHabit == EventHabit::kKeepLastCallOfBlock;
        if (keepLast) {
            lastCallOfBlock.clear();
        }
        std::vector<MidiRecord>& kept = keepLast ? lastCallOfBlock : midi;
        for (int32_t i = 0; i < events->numEvents; ++i) {
            if (const vst::VstEvent* event = events->events[i]) {
                kept.push_back(
                    midiRecordOf(*event, blockTime.load(std::memory_order_relaxed), inProcess));
            }
        }
        return 1;
    }
    default:
        return 0;
    }
}

// Prefers the record's `user` field, which create() sets right after `main` returns. Calls with no
// effect, or made before `user` is set, go to the recorder being created. With neither, the call
// is answered 0 and not recorded.
intptr_t VSTCALL hostCallback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                              void* ptr, float opt) {
    HostRecorder* recorder = nullptr;
    if (effect && effect->user) {
        recorder = static_cast<HostRecorder*>(effect->user);
    } else {
        recorder = creatingRecorder.load(); // set only while create() runs `main`
    }
    return recorder ? recorder->answer(effect, opcode, index, value, ptr, opt) : 0;
}

// `main` runs under creationMutex with the recorder published, so the calls it makes with a null
// effect are recorded. `user` is set before the pointer is withdrawn, so no later call is lost.
std::unique_ptr<PluginInstance> PluginInstance::create(PluginEntry entry, HostRecorder& recorder) {
    if (!entry) {
        return nullptr;
    }
    vst::AEffect* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(creationMutex);
        creatingRecorder.store(&recorder);
        record = entry(&hostCallback);
        if (record) {
            record->user = &recorder;
        }
        creatingRecorder.store(nullptr);
    }
    if (!record) {
        return nullptr;
    }
    return std::unique_ptr<PluginInstance>(new PluginInstance(record, recorder));
}

PluginInstance::PluginInstance(vst::AEffect* effectRecord, HostRecorder& hostRecorder)
    : record(effectRecord), recorder(hostRecorder) {}

PluginInstance::~PluginInstance() {
    close();
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    if (!record) {
        return 0;
    }
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(int32_t opcode, int32_t index) {
    // Larger than any text the interface allows, so an overlong answer shows up intact.
    char buffer[512] = {};
    dispatch(opcode, index, 0, buffer);
    // Forces a terminator in case the plug-in filled all 512 bytes.
    buffer[sizeof(buffer) - 1] = '\0';
    return buffer;
}

void PluginInstance::setParameter(int32_t index, float value) {
    if (record) {
        record->setParameter(record, index, value);
    }
}

float PluginInstance::getParameter(int32_t index) {
    return record ? record->getParameter(record, index) : 0.0f;
}

// Inputs and outputs share one zeroed vector, channel after channel: 2 inputs, 2 outputs and 256
// frames give 1024 floats, with inputs at 0 and 256 and outputs at 512 and 768. The vector is
// rebuilt when a block is longer than any before or the channel counts change; shorter blocks
// reuse it.
void PluginInstance::process(int32_t frames) {
    if (!record || frames <= 0) {
        return;
    }
    const size_t in = static_cast<size_t>(std::max(record->numInputs, 0));
    const size_t out = static_cast<size_t>(std::max(record->numOutputs, 0));
    if (frames > preparedFrames || inputs.size() != in + 1 || outputs.size() != out + 1) {
        // Sized once for a steady block size; a spare pointer keeps the arrays non-empty.
        const auto length = static_cast<size_t>(frames);
        buffers.assign((in + out) * length, 0.0f);
        inputs.assign(in + 1, nullptr);
        outputs.assign(out + 1, nullptr);
        for (size_t c = 0; c < in; ++c) {
            inputs[c] = buffers.data() + c * length;
        }
        for (size_t c = 0; c < out; ++c) {
            outputs[c] = buffers.data() + (in + c) * length;
        }
        preparedFrames = frames;
    }
    // The time advances only after endProcess, so each event of a block carries the count before
    // it: after two blocks of 256 the third block's events carry 512.
    const int64_t now = sampleTime.load(std::memory_order_relaxed);
    recorder.beginProcess(now);
    record->processReplacing(record, inputs.data(), outputs.data(), frames);
    recorder.endProcess();
    sampleTime.store(now + frames, std::memory_order_relaxed);
}

// record is cleared before effClose is sent, so the destructor or a second close does nothing
// more, and dispatch, setParameter and process become no-ops.
intptr_t PluginInstance::close() {
    if (!record) {
        return 0;
    }
    vst::AEffect* closing = record;
    record = nullptr;
    return closing->dispatcher(closing, vst::effClose, 0, 0, nullptr, 0.0f);
}

} // namespace host
