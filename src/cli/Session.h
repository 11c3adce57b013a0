#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/NotesHoldingSignals.h"
#include "cli/TerminalMessages.h"
#include "cli/TerminalView.h"
#include "device/BootedLoaders.h"
#include "device/Clock.h"
#include "device/DeviceCommands.h"
#include "device/InterruptedWrites.h"
#include "device/PortIdentity.h"
#include "device/PortList.h"
#include "device/SerialLink.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <ostream>
#include <vector>

namespace cli {

// Where the program talks to its user.
struct Terminal {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal;  // "Are you sure?" may be asked
    bool errIsTerminal; // progress is drawn as a bar
};

// What a call works with besides the line: the notes of writes that did not
// finish, and the folder where every completed Read is kept.
struct SessionPlaces {
    device::InterruptedWrites& interrupted;
    std::filesystem::path backupFolder;
    device::PortList& portList; // the serial ports the system reports
    // Which loader each port's unit was booted with, shared with the window.
    device::BootedLoaders& booted;
    // The names that stay the same for an adapter plugged in again.
    std::filesystem::path portLinks = device::kSerialByIdFolder;
};

// One call of the program: its steps, in order, over the device commands the
// window uses, each step's failure ending the call with its exit status.
class Session {
public:
    Session(const Arguments& arguments, device::SerialLink& link, device::Clock& clock,
            Terminal terminal, SessionPlaces places, std::string program = "torvenctl");

    ExitStatus run();

private:
    using Bytes = std::vector<std::uint8_t>;

    ExitStatus runStep(std::size_t index);
    ExitStatus boot();
    ExitStatus readInto(const std::filesystem::path& file);
    ExitStatus verify(const Bytes& file, const std::filesystem::path& name);
    ExitStatus diff(const Bytes& file);
    // Writes the image of a history entry back to the unit.
    ExitStatus restore(const std::string& id);
    // `reason` as the history says it: a write, or a restore of an entry.
    ExitStatus write(const Bytes& file, const std::filesystem::path& name, const char* reason);
    ExitStatus resetDone();
    ExitStatus listPorts();

    // Nothing may go to a unit that may still be waiting for write data.
    ExitStatus refuseWhileUnfinished();
    // One Read of the device, for the history's `reason`; the bytes on
    // success, kept as a backup unless `keep` is false.
    ExitStatus readDevice(Bytes& bytes, const char* reason, bool keep = true);
    // readDevice, twice with --twice, refusing bytes that differ between
    // reads.
    ExitStatus readSteady(Bytes& bytes, const char* reason, const std::string& consequence);
    ExitStatus loadInput(std::size_t index, Bytes& bytes);
    ExitStatus fromOutcome(device::Outcome outcome);

    const Arguments& arguments_;
    device::SerialLink& link_;
    device::InterruptedWrites& interrupted_;
    NotesHoldingSignals notes_;
    device::PortList& portList_;
    device::BootedLoaders& booted_;
    std::filesystem::path portLinks_;
    Console console_;
    TerminalView view_;
    TerminalMessages messages_;
    device::DeviceCommands commands_;
    std::filesystem::path backupFolder_;
    std::string program_;
    bool interactive_;
    bool backupFailed_ = false;
    // The step just run was a diff that found bytes a write would change.
    bool differs_ = false;
    // Input files checked before the device is touched, by step.
    std::map<std::size_t, Bytes> inputs_;
};

} // namespace cli
