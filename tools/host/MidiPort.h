// The system's MIDI output ports through the Windows multimedia MIDI API (under Wine these
// are the ALSA sequencer's ports): listing them, opening one by name or number, and sending
// short messages to it. midiOutShortMsg may wait for the driver, so only the MIDI router's
// thread sends, never the audio thread.
//
// Threads: open and list on the main thread; send on the router's thread; the port is closed
// when the object goes, after the router has stopped.
#pragma once

#include "SoundingNotes.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

// Where the router passes every message on. The real one is MidiOutputPort; tests record.
class MidiSender {
public:
    virtual ~MidiSender() = default;
    virtual void send(const MidiBytes& bytes) = 0;
};

// The packed form midiOutShortMsg takes: status in the low byte, then the two data bytes.
uint32_t shortMessage(const MidiBytes& bytes);

// The names of the output ports, in the system's order (their numbers).
std::vector<std::string> midiOutputPorts();

// "the MIDI output ports are: 0 "Name", 1 "Other"" or "there are no MIDI output ports on
// this machine".
std::string describePorts(const std::vector<std::string>& ports);

class MidiOutputPort : public MidiSender {
public:
    // `which` is a port's number in the list or its name (any case). Null, with a message
    // that names the ports that exist, when there is no such port or it cannot be opened.
    static std::unique_ptr<MidiOutputPort> open(const std::string& which, std::string& error);
    ~MidiOutputPort() override;

    void send(const MidiBytes& bytes) override;
    const std::string& name() const { return portName; }
    unsigned long failures() const { return failed; } // sends the driver refused

private:
    MidiOutputPort(void* handle, std::string name) : port(handle), portName(std::move(name)) {}

    void* port; // HMIDIOUT
    std::string portName;
    unsigned long failed = 0;
};

} // namespace host
