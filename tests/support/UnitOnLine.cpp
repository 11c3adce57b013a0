#include "support/UnitOnLine.h"

#include "device/BootLoaderImage.h"
#include "device/FastLoader.h"
#include "support/ScriptedLink.h"
#include "support/SimulatedLink.h"
#include "support/UnitOnSerialPort.h"

#include <algorithm>
#include <stdexcept>

namespace testing_support {

namespace {
using namespace std::chrono_literals;

// The loader's behaviour as a script: the bootstrap takes the 129 bytes and
// answers ready; "R" is answered by the 256 cells one character apart; "W"
// programs the next 256 bytes, each echoed once the cell is written.
class ScriptedUnit : public UnitOnLine {
public:
    ScriptedUnit(const UnitSetup& setup, std::vector<std::string>& log)
        : setup_(setup), link_(log), cells_(setup.eeprom) {
        if (setup.booted) {
            state_ = State::CommandLoop;
            fast_ = setup.fastLoader;
            sent_ = 1; // the ready byte of the Boot before the case
        }
        link_.responder = [this](ScriptedLink&, std::uint8_t byte) { take(byte); };
    }

    device::SerialLink& link() override { return link_; }
    device::Clock& clock() override { return link_; }
    std::vector<std::uint8_t> eeprom() override { return cells_; }

private:
    static constexpr std::chrono::microseconds kCharacter{1042};
    static constexpr std::chrono::milliseconds kLoaderStart{1};

    enum class State { Bootstrap, CommandLoop, Writing, FramePairD, FramePairC, Dead };

    void take(std::uint8_t byte) {
        if (state_ == State::Dead || setup_.noBootstrap) {
            return;
        }
        switch (state_) {
        case State::Bootstrap:
            upload_.push_back(byte);
            if (upload_.size() == device::BootLoaderImage.size()) {
                state_ = State::CommandLoop;
                fast_ = std::equal(upload_.begin(), upload_.end(), device::FastLoaderImage.begin());
                send(device::kReadyByte, kLoaderStart);
            }
            break;
        case State::CommandLoop:
            if (byte == device::kReadCommand) {
                for (std::uint8_t cell : cells_) {
                    send(cell, kCharacter);
                }
            } else if (!fast_ && byte == device::kWriteCommand) {
                state_ = State::Writing;
                writing_ = 0;
            } else if (fast_ && byte == device::kFrameMarker) {
                state_ = State::FramePairD;
                pair_ = 0;
                frame_ = 0;
            }
            break;
        case State::FramePairD:
            pairD_ = byte;
            state_ = State::FramePairC;
            break;
        case State::FramePairC:
            takePairCheck(byte);
            break;
        case State::Writing: {
            auto& cell = cells_[static_cast<std::size_t>(writing_)];
            if (setup_.stuckCells.count(writing_) == 0) {
                cell = byte;
            }
            send(cell, kCellTime);
            if (++writing_ == 256) {
                state_ = State::CommandLoop;
            }
            break;
        }
        case State::Dead:
            break;
        }
    }

    // The fast loader's rule for a pair: the check inverts the nibble, and the
    // pair carries its tag; anything else is refused at once.
    void takePairCheck(std::uint8_t c) {
        state_ = State::CommandLoop;
        const auto d = static_cast<std::uint8_t>(c ^ device::kPairCheck);
        if (d != pairD_ || (d & 0x87) != (0x80 | pair_)) {
            send(device::kFrameRefused, kCharacter);
            return;
        }
        frame_ = static_cast<std::uint16_t>(frame_ << 4 | ((d >> 3) & 0x0F));
        if (++pair_ < 4) {
            state_ = State::FramePairD;
            return;
        }
        const auto offset = static_cast<std::uint8_t>(frame_ >> 8);
        if (setup_.stuckCells.count(offset) == 0) {
            cells_[offset] = static_cast<std::uint8_t>(frame_);
        }
        send(cells_[offset], kCellTime);
        send(offset, kCharacter);
    }

    // One byte of the unit's, `delay` after the previous one, with what the
    // staged faults make of it on the line.
    void send(std::uint8_t byte, std::chrono::microseconds delay) {
        if (state_ == State::Dead) {
            return;
        }
        if (setup_.firstAnswer && !firstSent_) {
            firstSent_ = true;
            arriveAfter(*setup_.firstAnswer, kCharacter);
        }
        ++sent_;
        const std::uint64_t counted = sent_ - (setup_.booted ? 1 : 0);
        if (setup_.silentAfter && counted > *setup_.silentAfter) {
            return;
        }
        arriveAfter(byte, delay);
        // Noise is the line's: it counts every byte since power-on, the ready
        // byte of a Boot before the case included, as the simulator does.
        if (setup_.noiseEvery && sent_ % *setup_.noiseEvery == 0) {
            arriveAfter(0xFF, kCharacter);
        }
        if (setup_.hangUpAfter && counted == *setup_.hangUpAfter) {
            link_.failAfter(
                std::chrono::duration_cast<std::chrono::microseconds>(lastAt_ - link_.now() + 1us));
            state_ = State::Dead;
        }
    }

    // Bytes follow one another on the line: each comes `delay` after the
    // later of now and the byte before it.
    void arriveAfter(std::uint8_t byte, std::chrono::microseconds delay) {
        lastAt_ = std::max(link_.now(), lastAt_) + delay;
        link_.arrive(byte,
                     std::chrono::duration_cast<std::chrono::microseconds>(lastAt_ - link_.now()));
    }

    UnitSetup setup_;
    ScriptedLink link_;
    std::vector<std::uint8_t> cells_;
    State state_ = State::Bootstrap;
    std::vector<std::uint8_t> upload_;
    bool fast_ = false;
    std::uint8_t pairD_ = 0;
    int pair_ = 0;
    std::uint16_t frame_ = 0;
    int writing_ = 0;
    std::uint64_t sent_ = 0;
    bool firstSent_ = false;
    device::Clock::time_point lastAt_{};
};

sim::McuConfig ConfigFor(const UnitSetup& setup) {
    sim::McuConfig config;
    std::copy_n(setup.eeprom.begin(), std::min<std::size_t>(setup.eeprom.size(), 256),
                config.eeprom.begin());
    config.faults.noBootstrap = setup.noBootstrap;
    config.faults.line.firstAnswer = setup.firstAnswer;
    if (setup.silentAfter) {
        config.faults.line.silentAfterBytes = SincePowerOn(setup, *setup.silentAfter);
    }
    if (setup.hangUpAfter) {
        config.faults.line.hangUpAfterBytes = SincePowerOn(setup, *setup.hangUpAfter);
    }
    config.faults.line.noiseEveryBytes = setup.noiseEvery;
    for (int cell : setup.stuckCells) {
        config.faults.cells.stuck.set(static_cast<std::size_t>(cell));
    }
    return config;
}

class SimulatedUnit : public UnitOnLine {
public:
    SimulatedUnit(const UnitSetup& setup, std::vector<std::string>& log)
        : link_(log, ConfigFor(setup)) {
        if (setup.booted) {
            sim::Mcu& mcu = link_.mcu();
            if (setup.fastLoader) {
                mcu.receive(device::FastLoaderImage);
            } else {
                mcu.receive(device::BootLoaderImage);
            }
            mcu.runFor(sim::toPicoseconds(1s), sim::StopOn::ByteSent);
            const auto sent = mcu.takeSent();
            if (sent.empty() || sent.front().value != device::kReadyByte) {
                throw std::runtime_error("the simulated unit did not boot");
            }
        }
    }

    device::SerialLink& link() override { return link_; }
    device::Clock& clock() override { return link_; }
    // As the unit ends up: a cell it is still programming is finished first,
    // as a scripted unit's is at once.
    std::vector<std::uint8_t> eeprom() override {
        link_.mcu().runFor(sim::toPicoseconds(3s));
        const auto& cells = link_.mcu().eeprom();
        return {cells.begin(), cells.end()};
    }

private:
    SimulatedLink link_;
};
} // namespace

std::uint64_t SincePowerOn(const UnitSetup& setup, std::uint64_t count) {
    return count + (setup.booted ? 1 : 0);
}

std::unique_ptr<UnitOnLine> MakeUnitOnLine(Backend backend, const UnitSetup& setup,
                                           std::vector<std::string>& log) {
    switch (backend) {
    case Backend::Scripted:
        return std::make_unique<ScriptedUnit>(setup, log);
    case Backend::Simulated:
        return std::make_unique<SimulatedUnit>(setup, log);
    case Backend::SerialPort:
        return MakeUnitOnSerialPort(setup, log);
    }
    throw std::invalid_argument("no such back end");
}

std::string BackendName(Backend backend) {
    switch (backend) {
    case Backend::Scripted:
        return "Scripted";
    case Backend::Simulated:
        return "Simulated";
    case Backend::SerialPort:
        return "SerialPort";
    }
    return "?";
}

} // namespace testing_support
