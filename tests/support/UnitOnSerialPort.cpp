#include "support/UnitOnSerialPort.h"

#include "device/BootLoaderImage.h"
#include "device/FastLoader.h"
#include "device/LoaderLine.h"
#include "device/SerialPort.h"
#include "support/LoggingLink.h"
#include "support/SimProcess.h"
#include "support/TempFolder.h"

#include <stdexcept>

namespace testing_support {

namespace {

// Only a simulator that has stopped answering makes the Boot before a case
// wait this long.
constexpr std::chrono::seconds kBootPatience{30};

// The options that make mcusim the unit `setup` describes, its EEPROM taken
// from `image`.
std::vector<std::string> SimOptionsFor(const UnitSetup& setup, const std::string& image) {
    std::vector<std::string> options = {"--speed", kWritingSpeed, "--image", image};
    const auto add = [&options](const char* option, std::uint64_t value) {
        options.insert(options.end(), {option, std::to_string(value)});
    };
    if (setup.noBootstrap) {
        options.emplace_back("--no-bootstrap");
    }
    if (setup.firstAnswer) {
        add("--first-answer", *setup.firstAnswer);
    }
    if (setup.silentAfter) {
        add("--silent-after", SincePowerOn(setup, *setup.silentAfter));
    }
    if (setup.hangUpAfter) {
        add("--hangup-after", SincePowerOn(setup, *setup.hangUpAfter));
    }
    if (setup.noiseEvery) {
        add("--noise-every", *setup.noiseEvery);
    }
    for (int cell : setup.stuckCells) {
        add("--stuck-cell", static_cast<std::uint64_t>(cell));
    }
    return options;
}

class SerialPortUnit : public UnitOnLine {
public:
    SerialPortUnit(const UnitSetup& setup, std::vector<std::string>& log) : link_(port_, log) {
        std::vector<std::uint8_t> cells = setup.eeprom;
        cells.resize(256, 0xFF);
        WriteFile(folder_ / "unit.bin", cells);
        sim_ = std::make_unique<SimProcess>(folder_.path(),
                                            SimOptionsFor(setup, (folder_ / "unit.bin").string()));
        port_.select({"", sim_->device()});
        if (setup.booted) {
            boot(setup.fastLoader);
        }
    }

    device::SerialLink& link() override { return link_; }
    device::Clock& clock() override { return clock_; }
    // What the unit holds now. No case here ends while a cell is being
    // written: each waits for the cell's answer, or for a silence of about a
    // hundred cells at this speed.
    std::vector<std::uint8_t> eeprom() override { return sim_->eeprom(); }

private:
    // A Boot the user did before the case, with nothing logged: the loader
    // goes out and its ready byte comes back.
    void boot(bool fast) {
        if (const image::Status opened = port_.open(); !opened) {
            throw std::runtime_error("Cannot open " + sim_->device() + ": " + opened.reason());
        }
        device::LoaderLine line(port_, clock_);
        if (fast) {
            line.sendAll(device::FastLoaderImage);
        } else {
            line.sendAll(device::BootLoaderImage);
        }
        const device::Received ready = line.receive(kBootPatience);
        port_.close();
        if (!ready.hasByte() || ready.value != device::kReadyByte) {
            throw std::runtime_error("the unit on " + sim_->device() + " did not boot");
        }
    }

    TempFolder folder_;
    std::unique_ptr<SimProcess> sim_;
    device::SerialPort port_{{}};
    LoggingLink link_;
    device::SteadyClock clock_;
};
} // namespace

std::unique_ptr<UnitOnLine> MakeUnitOnSerialPort(const UnitSetup& setup,
                                                 std::vector<std::string>& log) {
    return std::make_unique<SerialPortUnit>(setup, log);
}

} // namespace testing_support
