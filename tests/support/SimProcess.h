#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

// The simulated microcontroller as a separate process serving a
// pseudo-terminal, started with the given options. Stopped (and its EEPROM
// saved to eepromFile) when the object goes.
class SimProcess {
public:
    SimProcess(const std::filesystem::path& folder, std::vector<std::string> options);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The pseudo-terminal's device path, as the simulator printed it.
    const std::string& device() const { return device_; }
    // Asks the simulator to write its EEPROM to eepromFile and waits for it.
    std::vector<std::uint8_t> eeprom();
    // Stops the simulator; true when it ended by itself before (a hang-up).
    void stop();
    bool running();

    std::filesystem::path eepromFile;

private:
    pid_t pid_ = -1;
    std::string device_;
};

} // namespace testing_support
