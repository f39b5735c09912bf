// What the host's menus do: the MIDI output port, the channel, the program, the bank file and
// the help, acting on the running plug-in, the MIDI router and the window, and keeping what
// the user chooses in the settings the host writes on the way out. Choices made on the
// command line are in force for that run only: they never reach the settings.
//
// Threads: the main thread (the window's messages), while the audio clock runs.
#pragma once

#include "HostSettings.h"
#include "HostWindow.h"
#include "MidiPort.h"
#include "MidiRouter.h"
#include "PluginLoader.h"

#include <functional>
#include <memory>
#include <string>

namespace host {

class HostController {
public:
    using StatusLine = std::function<void(const std::string&)>;

    // `port` is the port in use (null: none); the router must already send to it.
    HostController(PluginInstance& plugin, MidiRouter& router, HostWindow& window,
                   std::unique_ptr<MidiOutputPort> port, HostSettings& remembered,
                   std::string bankPath, StatusLine status);

    MenuState menuState() const;
    void command(int id);

    // The bank file the programs go back to on the way out; empty: none.
    const std::string& bankPath() const { return bank; }

    // The text of the About box.
    static std::string aboutText();

private:
    void choosePort(int index); // -1: none
    void chooseChannel(int channel);
    void chooseProgram(int program);
    void openBank();
    void saveBank(bool askForName);
    void showKeys();
    int programCount() const;
    int currentProgram() const;

    PluginInstance& plugin;
    MidiRouter& router;
    HostWindow& window;
    std::unique_ptr<MidiOutputPort> port;
    HostSettings& remembered;
    std::string bank;
    StatusLine status;
};

} // namespace host
