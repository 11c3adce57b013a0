#pragma once

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/TerminalMessages.h"
#include "cli/TerminalView.h"
#include "device/Clock.h"
#include "device/DeviceCommands.h"
#include "device/SerialLink.h"
#include "image/WorkImage.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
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

struct SessionPlaces {
    std::filesystem::path workFile;     // the program's private working image
    std::filesystem::path backupFolder; // where every completed Read is kept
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
    ExitStatus write(const Bytes& file);

    // One Read of the device, kept as a backup; the bytes on success.
    ExitStatus readDevice(Bytes& bytes);
    // readDevice, twice with --twice, refusing bytes that differ between reads.
    ExitStatus readSteady(Bytes& bytes, const std::string& consequence);
    ExitStatus loadInput(std::size_t index, Bytes& bytes);
    ExitStatus fromOutcome(device::Outcome outcome);

    const Arguments& arguments_;
    device::SerialLink& link_;
    Console console_;
    TerminalView view_;
    TerminalMessages messages_;
    image::WorkImage work_;
    device::DeviceCommands commands_;
    std::filesystem::path backupFolder_;
    bool interactive_;
    // Input files checked before the device is touched, by step.
    std::map<std::size_t, Bytes> inputs_;
};

} // namespace cli
