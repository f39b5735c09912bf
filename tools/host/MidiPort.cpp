/*
 * Wraps the winmm output API: midiOutputPorts lists devices by id, open resolves a number or a
 * case-insensitive name against that list before opening, and send packs three bytes into one
 * short message and only counts the driver's refusals. Every error text ends with the current port
 * list.
 */
#include "MidiPort.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cctype>

namespace host {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Casts to unsigned char before tolower, since a negative char is outside its
               // domain.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isNumber(const std::string& text) {
    // Only one to five digits count, so stoul below cannot overflow; a port whose whole name is
    // digits can only be reached by its number.
    return !text.empty() && text.size() < 6 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

std::string errorText(MMRESULT result) {
    char text[MAXERRORLENGTH] = {};
    if (midiOutGetErrorTextA(result, text, sizeof(text)) != MMSYSERR_NOERROR || !text[0]) {
        return "error " + std::to_string(result);
    }
    return text;
}

} // namespace

uint32_t shortMessage(const MidiBytes& bytes) {
    // For 90 3C 7F the word is 0x7F3C90; the fourth byte is not sent.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16;
}

std::vector<std::string> midiOutputPorts() {
    std::vector<std::string> ports;
    const UINT count = midiOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        MIDIOUTCAPSA caps{};
        if (midiOutGetDevCapsA(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
            ports.emplace_back(caps.szPname);
        } else {
            // A placeholder keeps every later name at its device id.
            ports.emplace_back("(unreadable)");
        }
    }
    return ports;
}

std::string describePorts(const std::vector<std::string>& ports) {
    if (ports.empty()) {
        return "there are no MIDI output ports on this machine";
    }
    std::string text = "the MIDI output ports are:";
    for (size_t i = 0; i < ports.size(); ++i) {
        text += (i ? ", " : " ") + std::to_string(i) + " \"" + ports[i] + "\"";
    }
    return text;
}

std::unique_ptr<MidiOutputPort> MidiOutputPort::open(const std::string& which, std::string& error) {
    const std::vector<std::string> ports = midiOutputPorts();
    // Starts as "not found"; find_if's end also lands here, and among equal names the first one
    // wins.
    size_t id = ports.size();
    if (isNumber(which)) {
        id = static_cast<size_t>(std::stoul(which));
    } else {
        id = static_cast<size_t>(
            std::find_if(ports.begin(), ports.end(),
                         [&](const std::string& port) { return sameName(port, which); }) -
            ports.begin());
    }
    if (id >= ports.size()) {
        error = "no MIDI output port " + (isNumber(which) ? which : "\"" + which + "\"") + "; " +
                describePorts(ports);
        return nullptr;
    }
    HMIDIOUT handle = nullptr;
    // No callback: the host never hears from the driver about this handle.
    const MMRESULT result = midiOutOpen(&handle, static_cast<UINT>(id), 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        error = "cannot open MIDI output port " + std::to_string(id) + " \"" + ports[id] + "\" (" +
                errorText(result) + "); " + describePorts(ports);
        return nullptr;
    }
    return std::unique_ptr<MidiOutputPort>(new MidiOutputPort(handle, ports[id]));
}

MidiOutputPort::~MidiOutputPort() {
    midiOutClose(static_cast<HMIDIOUT>(port));
}

void MidiOutputPort::send(const MidiBytes& bytes) {
    if (midiOutShortMsg(static_cast<HMIDIOUT>(port), shortMessage(bytes)) != MMSYSERR_NOERROR) {
        // A refused message is dropped, not retried; only the count shows it.
        ++failed;
    }
}

} // namespace host
