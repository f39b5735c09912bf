/*
 * Turns the host's menu command identifiers into actions on the plug-in, the MIDI router and the
 * window. command decodes an identifier by its range and calls one choose, open, save or show
 * method; each reports on the status line, shows a message box when it fails, and writes a
 * successful port, channel or bank choice into the remembered settings. The open port is owned
 * here while the router is handed only its pointer. menuState is rebuilt from the live plug-in and
 * port list on every call.
 */
#include "HostController.h"

#include "HostBank.h"
#include "HostCommands.h"
#include "HostVersion.h"
#include "KeyTable.h"

namespace host {

HostController::HostController(PluginInstance& instance, MidiRouter& midiRouter,
                               HostWindow& hostWindow, std::unique_ptr<MidiOutputPort> openPort,
                               HostSettings& settings, std::string bankPath, StatusLine statusLine)
    : plugin(instance), router(midiRouter), window(hostWindow), port(std::move(openPort)),
      remembered(settings), bank(std::move(bankPath)), status(std::move(statusLine)) {}

std::string HostController::aboutText() {
    return "Zabrin host " ZABRIN_HOST_VERSION "\n\n"
           "Plays the Zabrin plug-in without a DAW: the computer's keyboard and mouse as a MIDI "
           "controller, passed on to a MIDI output port.\n\n"
           "MIT licence.";
}

int HostController::programCount() const {
    return plugin.effect()->numPrograms;
}

int HostController::currentProgram() const {
    return static_cast<int>(plugin.dispatch(vst::effGetProgram));
}

MenuState HostController::menuState() const {
    MenuState state;
    state.ports = midiOutputPorts();
    // Matched by name against the ports listed now; with no open port or no match, state.port
    // keeps its default.
    for (size_t i = 0; port && i < state.ports.size(); ++i) {
        if (state.ports[i] == port->name()) {
            state.port = static_cast<int>(i);
            break;
        }
    }
    // The router counts channels from 0, the menu from 1 to 16.
    state.channel = router.channel() + 1;
    for (int p = 0; p < programCount(); ++p) {
        char name[256] = "";
        plugin.dispatch(vst::effGetProgramNameIndexed, p, 0, name);
        state.programs.emplace_back(name);
    }
    state.program = currentProgram();
    state.bankNamed = !bank.empty();
    return state;
}

void HostController::command(int id) {
    if (id == kCommandPortNone) {
        choosePort(-1);
    } else if (id >= kCommandPortFirst && id <= kCommandPortLast) {
        choosePort(id - kCommandPortFirst);
    } else if (id >= kCommandChannelFirst && id <= kCommandChannelLast) {
        chooseChannel(id - kCommandChannelFirst + 1);
    } else if (id == kCommandChannelPrevious || id == kCommandChannelNext) {
        // Computed from the 1-based channel: Next on 16 asks for 17 and Previous on 1 for 0, which
        // chooseChannel ignores.
        chooseChannel(router.channel() + 1 + (id == kCommandChannelNext ? 1 : -1));
    } else if (id >= kCommandProgramFirst && id <= kCommandProgramLast) {
        chooseProgram(id - kCommandProgramFirst);
    } else if (id == kCommandProgramPrevious || id == kCommandProgramNext) {
        // Next on the last program asks for programCount, which chooseProgram refuses, so there is
        // no wrap.
        chooseProgram(currentProgram() + (id == kCommandProgramNext ? 1 : -1));
    } else if (id == kCommandBankOpen) {
        openBank();
    } else if (id == kCommandBankSave || id == kCommandBankSaveAs) {
        // Save with no bank file named yet behaves as Save As and asks for a name.
        saveBank(id == kCommandBankSaveAs || bank.empty());
    } else if (id == kCommandHelpKeys) {
        showKeys();
    } else if (id == kCommandHelpAbout) {
        window.showMessage("About Zabrin", aboutText(), false);
    }
}

void HostController::choosePort(int index) {
    // Stays null for index -1: monitor only.
    std::unique_ptr<MidiOutputPort> chosen;
    if (index >= 0) {
        std::string error;
        chosen = MidiOutputPort::open(std::to_string(index), error);
        if (!chosen) {
            status("-- MIDI out unchanged: " + error);
            window.showMessage("MIDI Out", "The port cannot be used: " + error, true);
            return;
        }
    }
    // What sounds ends on the old port before anything reaches the new one.
    const int ended = router.switchPort(chosen.get(), plugin.samplesProcessed());
    port = std::move(chosen);
    if (ended > 0) {
        status("-- " + std::to_string(ended) + " messages end what sounded on the old port:");
    }
    // An empty name is remembered when no port is in use.
    remembered.port = port ? port->name() : "";
    status(port ? "-- MIDI out: " + port->name() : "-- MIDI out: none (monitor only)");
}

void HostController::chooseChannel(int channel) {
    // Out-of-range channels change nothing and print nothing.
    if (channel < 1 || channel > 16) {
        return;
    }
    const int ended = router.setChannel(channel - 1, plugin.samplesProcessed());
    if (ended > 0) {
        status("-- " + std::to_string(ended) + " messages end what sounded on the old channel:");
    }
    remembered.channel = channel;
    status("-- channel " + std::to_string(channel));
}

void HostController::chooseProgram(int program) {
    // Covers Previous on program 0 and Next on the last: nothing happens.
    if (program < 0 || program >= programCount()) {
        return;
    }
    plugin.dispatch(vst::effSetProgram, 0, program);
    // Read after the switch, so the name is the new program's.
    status("-- program " + std::to_string(program) + ": " + plugin.text(vst::effGetProgramName));
    if (window.tableShown()) {
        showKeys(); // the table follows the program
    }
}

void HostController::openBank() {
    std::string path = bank;
    // The dialog starts at the current bank path; cancelling leaves everything as it was.
    if (!window.chooseBankFile(false, path)) {
        return;
    }
    std::string message;
    // A missing file counts as failure here just as a refused one does, and the bank path stays
    // unchanged.
    if (loadBank(path, plugin, message) != BankLoad::kLoaded) {
        status("-- " + message);
        window.showMessage("Open bank", message, true);
        return;
    }
    bank = path;
    remembered.bank = path;
    status("-- " + message);
    if (window.tableShown()) {
        showKeys();
    }
}

void HostController::saveBank(bool askForName) {
    std::string path = bank;
    // A known path with no request for a name is written straight away.
    if (askForName && !window.chooseBankFile(true, path)) {
        return;
    }
    std::string error;
    if (!host::saveBank(path, plugin, error)) {
        status("-- the programs were not saved: " + error);
        window.showMessage("Save bank", "The programs were not saved: " + error, true);
        return;
    }
    // The new path is kept only after the write succeeded, so a failed Save As keeps the old file
    // as the target.
    bank = path;
    remembered.bank = path;
    status("-- programs saved to " + path);
}

void HostController::showKeys() {
    std::vector<float> assignments;
    // The current program's assignment parameters, one per computer key, starting at
    // kFirstAssignment; keyTableText formats them.
    for (int key = 0; key < kComputerKeys; ++key) {
        assignments.push_back(plugin.getParameter(kFirstAssignment + key));
    }
    const int program = currentProgram();
    window.showTable("Keys of program " + std::to_string(program) + ": " +
                         plugin.text(vst::effGetProgramName),
                     keyTableText(assignments));
}

} // namespace host
