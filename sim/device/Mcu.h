#pragma once

// sim::Mcu — the simulated microcontroller, in process.
//
// A 6805-family part in its bootstrap mode: the HC05 core, RAM at
// $0050-$00FF, the EEPROM at $0400-$04FF with its control register at $001C,
// and the resident ROM whose bootstrap takes a count byte and that many code
// bytes, places them from $0051 on and starts them there. Whatever code
// arrives is executed; the device knows no commands of its own.
//
// Time is simulated, never read from a clock: the core runs at the bus clock
// and the line carries one character (10 bits) per byte each way. Typical use:
//
//   sim::Mcu mcu;                          // 2 MHz, 9600 baud, EEPROM all $FF
//   mcu.receive(bytes);                    // PC -> device, paced by the line
//   mcu.runFor(1s, sim::StopOn::ByteSent); // or Idle, or just up to a time
//   for (auto b : mcu.takeSent()) ...      // device -> PC, with their times
//
// receive() queues bytes on the wire at the current simulated time; they
// arrive one character time apart. run*() advances simulated time and stops
// at the deadline, or earlier at the first byte that reaches the PC and/or
// when the device can do nothing more until new bytes come (StopOn flags),
// or when a staged hang-up kills the line.
//
// A device is a plain value: a copy is an independent device in exactly the
// same state, its time included, so a test can boot a unit once and start
// many cases from copies of it.

#include "sim/cpu/Cpu.h"
#include "sim/device/DeviceBus.h"
#include "sim/device/Eeprom.h"
#include "sim/device/Faults.h"
#include "sim/device/SerialInterface.h"
#include "sim/device/SimTime.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct McuConfig {
    static constexpr std::uint32_t kDefaultClockHz = 2'000'000;
    static constexpr std::uint32_t kDefaultBaud = 9600;

    std::uint32_t clockHz = kDefaultClockHz;
    std::uint32_t baud = kDefaultBaud;
    Eeprom::Cells eeprom = filledCells(0xFF);
    Faults faults;
    // The PC's USB serial adapter hands the device's bytes over on this
    // timer (see UsbAdapter); zero for a port that passes each byte at once.
    Picoseconds latency{};
    // Counting loops run in one move (see cpu/CountingLoop.h). Off, every
    // pass is stepped: slower, with the same result, which is what a check
    // of the two against each other wants.
    bool fastLoops = true;

    static constexpr Eeprom::Cells filledCells(std::uint8_t value) {
        Eeprom::Cells cells{};
        cells.fill(value);
        return cells;
    }
};

enum class StopOn : unsigned {
    Deadline = 0,       // run up to the deadline whatever happens
    ByteSent = 1U << 0, // stop once a byte has reached the PC
    Idle = 1U << 1,     // stop when the device waits for input with nothing under way
};

constexpr StopOn operator|(StopOn a, StopOn b) {
    return static_cast<StopOn>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(StopOn set, StopOn flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

enum class RunResult { Deadline, ByteSent, Idle, HungUp };

class Mcu {
public:
    // Cycles the resident line routines take when nothing makes them wait,
    // return included: poll the status bit, move the data, RTS.
    static constexpr unsigned kReceiveRoutineCycles = 19;
    static constexpr unsigned kSendRoutineCycles = 15;

    explicit Mcu(McuConfig config = {});

    // PC -> device, at the current simulated time.
    void receive(std::uint8_t byte);
    void receive(std::span<const std::uint8_t> bytes);

    // Faults on single bytes of the line, their indexes counted from the next
    // byte in each direction. Each applies once; a power-on drops those not
    // yet applied and arms the configured ones again.
    void armFaults(std::span<const LineFault> faults) { line_.armFaults(faults); }
    // Drops the armed faults whose byte has not come yet: the line is clean
    // from now on.
    void disarmFaults() { line_.disarmFaults(); }
    [[nodiscard]] std::size_t faultsPending() const { return line_.faultsPending(); }
    // Bytes the PC (ToUnit) or the device (ToPc) has put on the line since
    // power-on: the positions a fault can name.
    [[nodiscard]] std::uint64_t lineBytes(Direction direction) const {
        return line_.entered(direction);
    }

    RunResult runUntil(Picoseconds deadline, StopOn stopOn = StopOn::Deadline);
    RunResult runFor(Picoseconds duration, StopOn stopOn = StopOn::Deadline) {
        return runUntil(now_ + duration, stopOn);
    }

    // Device -> PC bytes that have reached the PC so far (through the adapter,
    // when there is one); taking them empties the list.
    std::vector<SentByte> takeSent();
    // The same, appended to `bytes`: a caller that takes them a byte at a
    // time and keeps its vector allocates nothing once both have grown.
    void takeSent(std::vector<SentByte>& bytes);

    [[nodiscard]] Picoseconds now() const { return now_; }
    // Nothing will happen until new bytes arrive (or ever, for a sleeping part).
    [[nodiscard]] bool idle() const;
    // When the device next needs attention: now() while the core runs, the
    // next line event while it waits on the line, kNever when idle.
    [[nodiscard]] Picoseconds nextWake() const;
    [[nodiscard]] bool hungUp() const { return line_.hungUp(); }

    // Power cycle: the bootstrap starts again; the EEPROM keeps its contents.
    // Whatever is on its way in either direction is dropped, bytes held by the
    // PC's adapter included.
    void powerOn();

    [[nodiscard]] const Eeprom::Cells& eeprom() const { return eeprom_.cells(); }
    void setEeprom(const Eeprom::Cells& cells) { eeprom_.setCells(cells); }
    void setEepromCell(std::uint8_t offset, std::uint8_t value) { eeprom_.setCell(offset, value); }

    [[nodiscard]] const cpu::Cpu& cpu() const { return cpu_; }
    [[nodiscard]] const DeviceBus::Ram& ram() const { return ram_; }
    [[nodiscard]] std::uint64_t receiveOverruns() const { return line_.overruns(); }
    [[nodiscard]] Picoseconds characterTime() const { return characterTime_; }
    [[nodiscard]] Picoseconds cycleTime() const { return cycleTime_; }

private:
    [[nodiscard]] DeviceBus bus() { return DeviceBus(ram_, eeprom_, now_); }
    bool runCore(Picoseconds limit);
    bool runCountingLoop(DeviceBus& bus, Picoseconds limit);
    bool serveReceiveRoutine(DeviceBus& bus);
    bool serveSendRoutine(DeviceBus& bus);
    [[nodiscard]] bool waitingOnLine() const;

    McuConfig config_;
    Picoseconds cycleTime_;
    Picoseconds characterTime_;
    Picoseconds now_{};
    Eeprom eeprom_;
    DeviceBus::Ram ram_{};
    cpu::Cpu cpu_;
    SerialInterface line_;
    std::vector<SentByte> sent_;
};

} // namespace sim
