#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// The simulator's --speed for tests that write: the unit's 2 MHz at 25 times
// real time programs a cell in 21 ms, as the fastest part the EEPROM allows.
// The programmer takes an echo sooner than that for a byte the line made up,
// so a faster simulated unit would only ever be refused.
inline constexpr const char* kWritingSpeed = "25";

// The simulated microcontroller as a separate process serving a
// pseudo-terminal, started with the given options and "--save eepromFile".
// Its error output is the test's. Stopped when the object goes, which writes
// the EEPROM to eepromFile.
class SimProcess {
public:
    // Returns once the simulator has printed its device path; throws when it
    // ends without one.
    SimProcess(const std::filesystem::path& folder, std::vector<std::string> options);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The pseudo-terminal's device path, as the simulator printed it.
    const std::string& device() const { return device_; }
    // Asks the simulator to write its EEPROM to eepromFile and waits for it.
    std::vector<std::uint8_t> eeprom();
    // Ends the simulator's standard input, which --exit-on-stdin-eof obeys.
    void closeInput();
    // SIGHUP, say, for a power-on reset.
    void sendSignal(int signalNumber);
    // Stops the simulator unless it has ended by itself; its exit status.
    int stop();
    // Waits for the simulator to end by itself; its exit status, or nothing
    // when it is still running after a wait that only a hung one runs out.
    std::optional<int> waitForExit();
    bool running();

    std::filesystem::path eepromFile;

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::optional<int> exitStatus_;
    std::string device_;
};

// A run of the simulator that is to end by itself at once, as on bad usage or
// a system error: how it ended and what it wrote to standard error.
struct SimEnded {
    int exitStatus = 0;
    std::string errorOutput;
};
SimEnded RunSimToEnd(std::vector<std::string> options);

// Looks at `holds` every few milliseconds until it is true; false when it is
// still false after a wait so long that only a hung simulator runs it out.
bool WaitFor(const std::function<bool()>& holds);

} // namespace testing_support
