#include "MidiRouter.h"

#include <chrono>

namespace host {

namespace {
// How long the router's thread sleeps when nobody wakes it. While the clock runs, its wake
// after every block takes whatever arrived, from whichever thread, so this only bounds the
// wait of a message handed over while the clock does not run. Each look is a wake-up of an
// idle host (and, under Wine, a round trip to its server): few of them.
constexpr auto kIdleLook = std::chrono::milliseconds(250);
constexpr size_t kMonitorLimit = 100000; // the main thread takes the list 30 times a second
} // namespace

MidiBytes moveToChannel(const MidiBytes& bytes, int channel) {
    MidiBytes moved = bytes;
    if (bytes[0] >= 0x80 && bytes[0] < 0xF0) {
        moved[0] = static_cast<uint8_t>((bytes[0] & 0xF0) | (channel & 0x0F));
    }
    return moved;
}

MidiRouter::MidiRouter(MidiSender* sender) : port(sender) {}

MidiRouter::~MidiRouter() {
    stop();
}

void MidiRouter::receive(const MidiRecord& midi) {
    ring.push(midi);
    arrived.store(true, std::memory_order_release);
}

void MidiRouter::wake() {
    if (!arrived.exchange(false, std::memory_order_acq_rel)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        woken = true;
    }
    wakeSignal.notify_one();
}

void MidiRouter::start() {
    if (running.exchange(true)) {
        return;
    }
    thread = std::thread([this] { run(); });
}

void MidiRouter::stop() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        running.store(false);
        woken = true;
    }
    wakeSignal.notify_one();
    if (thread.joinable()) {
        thread.join();
    }
    flush();
}

void MidiRouter::flush() {
    std::lock_guard<std::mutex> lock(passMutex);
    passOnWaiting();
}

void MidiRouter::run() {
    while (running.load(std::memory_order_relaxed)) {
        {
            std::lock_guard<std::mutex> lock(passMutex);
            passOnWaiting();
        }
        std::unique_lock<std::mutex> lock(wakeMutex);
        wakeSignal.wait_for(lock, kIdleLook, [this] { return woken; });
        woken = false;
    }
}

void MidiRouter::passOnWaiting() {
    MidiRecord record;
    while (ring.pop(record)) {
        passOn(record, true);
    }
}

void MidiRouter::passOn(MidiRecord record, bool fromPlugin) {
    if (record.type == vst::kVstMidiType) {
        if (fromPlugin) {
            record.bytes = moveToChannel(record.bytes, outputChannel);
        }
        if (port) {
            port->send(record.bytes);
        }
        sounding.observe(record.bytes);
    }
    std::lock_guard<std::mutex> lock(monitorMutex);
    if (monitored.size() < kMonitorLimit) {
        monitored.push_back(record);
    }
}

int MidiRouter::releaseSounding(int64_t sampleTime) {
    std::lock_guard<std::mutex> lock(passMutex);
    passOnWaiting();
    return endSounding(sampleTime);
}

int MidiRouter::switchPort(MidiSender* newPort, int64_t sampleTime) {
    std::lock_guard<std::mutex> lock(passMutex);
    passOnWaiting();
    const int ended = endSounding(sampleTime);
    port = newPort;
    return ended;
}

int MidiRouter::setChannel(int newChannel, int64_t sampleTime) {
    std::lock_guard<std::mutex> lock(passMutex);
    passOnWaiting();
    if (newChannel == outputChannel) {
        return 0;
    }
    const int ended = endSounding(sampleTime);
    outputChannel = newChannel & 0x0F;
    return ended;
}

int MidiRouter::channel() {
    std::lock_guard<std::mutex> lock(passMutex);
    return outputChannel;
}

int MidiRouter::endSounding(int64_t sampleTime) {
    const std::vector<MidiBytes> answers = sounding.release();
    for (const MidiBytes& bytes : answers) {
        MidiRecord record{};
        record.bytes = bytes;
        record.type = vst::kVstMidiType;
        record.byteSize = 24; // as the plug-in fills it: the size after type and byteSize
        record.sampleTime = sampleTime;
        passOn(record, false);
    }
    return static_cast<int>(answers.size());
}

std::vector<MidiRecord> MidiRouter::takeMonitored() {
    std::lock_guard<std::mutex> lock(monitorMutex);
    std::vector<MidiRecord> taken;
    taken.swap(monitored);
    return taken;
}

} // namespace host
