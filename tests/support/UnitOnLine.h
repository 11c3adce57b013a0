#pragma once

#include "device/Clock.h"
#include "device/SerialLink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// A unit on the line, and how it misbehaves, described once so that the same
// case runs against either back end. Counts are of the bytes the unit sends
// after it is booted (the ready byte of a Boot included when the case boots).
struct UnitSetup {
    std::vector<std::uint8_t> eeprom = std::vector<std::uint8_t>(256, 0xFF);
    bool booted = false;                      // the loader already runs when the case starts
    bool fastLoader = false;                  // ... and it is the fast loader
    bool noBootstrap = false;                 // the unit never answers anything
    std::optional<std::uint8_t> firstAnswer;  // a byte ahead of its first one
    std::optional<std::uint64_t> silentAfter; // then nothing more reaches the PC
    std::optional<std::uint64_t> hangUpAfter; // then the line is dead both ways
    // A stray 0xFF after every so many bytes on the line since power-on.
    std::optional<std::uint64_t> noiseEvery;
    std::set<int> stuckCells;                 // never erase nor program
};

// A count of the bytes the unit sends after its boot, as the simulator counts
// them: from power-on, so a booted unit's ready byte is one of them.
std::uint64_t SincePowerOn(const UnitSetup& setup, std::uint64_t count);

enum class Backend { Scripted, Simulated, SerialPort };

// A line with the unit on its far end, and the clock the commands wait by:
// virtual time on the in-process lines, the steady clock on a real one.
class UnitOnLine {
public:
    virtual ~UnitOnLine() = default;
    virtual device::SerialLink& link() = 0;
    virtual device::Clock& clock() = 0;
    // The unit's EEPROM now.
    virtual std::vector<std::uint8_t> eeprom() = 0;
};

// The same unit as a script of the loader's behaviour (Scripted), as the
// simulated microcontroller running the real loader (Simulated), or as that
// microcontroller in a program of its own on a pseudo-terminal, behind the
// product's serial class, in real time (SerialPort). Port open, close and
// every byte sent go into `log`; a booted unit's Boot is not logged.
std::unique_ptr<UnitOnLine> MakeUnitOnLine(Backend backend, const UnitSetup& setup,
                                           std::vector<std::string>& log);

std::string BackendName(Backend backend);

} // namespace testing_support
