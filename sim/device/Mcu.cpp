#include "sim/device/Mcu.h"

#include "sim/cpu/CountingLoop.h"
#include "sim/device/MemoryMap.h"

#include <algorithm>
#include <utility>

namespace sim {

using namespace memory_map;

Mcu::Mcu(McuConfig config)
    : config_(std::move(config)), cycleTime_(cyclePeriod(config_.clockHz)),
      characterTime_(sim::characterTime(config_.baud)), eeprom_(config_.faults.cells),
      line_(characterTime_, config_.faults.line, config_.latency) {
    eeprom_.setCells(config_.eeprom);
    powerOn();
}

void Mcu::powerOn() {
    ram_.fill(0x00);
    eeprom_.reset();
    line_ = SerialInterface(characterTime_, config_.faults.line, config_.latency);
    DeviceBus b = bus();
    cpu_.reset(b);
    if (config_.faults.noBootstrap) {
        cpu_.registers().pc = kSleepForever;
    }
}

void Mcu::receive(std::uint8_t byte) {
    line_.fromPc(byte, now_);
}

void Mcu::receive(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        receive(b);
    }
}

std::vector<SentByte> Mcu::takeSent() {
    return std::exchange(sent_, {});
}

void Mcu::takeSent(std::vector<SentByte>& bytes) {
    bytes.insert(bytes.end(), sent_.begin(), sent_.end());
    sent_.clear();
}

RunResult Mcu::runUntil(Picoseconds deadline, StopOn stopOn) {
    for (;;) {
        if (line_.hungUp()) {
            return RunResult::HungUp;
        }
        if (now_ >= line_.nextEvent()) {
            const bool reachedPc = line_.advanceTo(now_, sent_);
            if (line_.hungUp()) {
                return RunResult::HungUp;
            }
            if (reachedPc && has(stopOn, StopOn::ByteSent)) {
                return RunResult::ByteSent;
            }
        }
        if (now_ >= deadline) {
            return RunResult::Deadline;
        }
        if (runCore(std::min(deadline, line_.nextEvent()))) {
            continue;
        }
        // The core waits on the line: let time pass to the next line event,
        // which may be one the core has just started.
        const Picoseconds lineEvent = line_.nextEvent();
        if (lineEvent == kNever) {
            if (has(stopOn, StopOn::Idle) || deadline == kNever) {
                return RunResult::Idle;
            }
            now_ = deadline;
        } else {
            now_ = std::max(now_, std::min(lineEvent, deadline));
        }
    }
}

// Runs the core until the limit; false when it cannot go on before something
// happens on the line.
//
// A counting loop is looked for only where one may begin: where the core
// starts, after a jump backwards (a loop's branch back, or the return from a
// routine of the code's own) and where a loop run ahead has ended (the outer
// count of a wrapped one). Looking at every instruction would cost more than
// stepping a loop's first pass does.
bool Mcu::runCore(Picoseconds limit) {
    DeviceBus bus = this->bus();
    bool mayStartLoop = config_.fastLoops;
    while (now_ < limit) {
        const std::uint16_t pc = cpu_.registers().pc;
        if (pc == kReceiveRoutine && cpu_.state() == cpu::RunState::Running) {
            if (!serveReceiveRoutine(bus)) {
                return false;
            }
            limit = std::min(limit, line_.nextEvent());
            mayStartLoop = false;
            continue;
        }
        if (pc == kSendRoutine && cpu_.state() == cpu::RunState::Running) {
            if (!serveSendRoutine(bus)) {
                return false;
            }
            // A byte just went onto the wire: its completion is the next
            // thing the caller may need to see.
            limit = std::min(limit, line_.nextEvent());
            mayStartLoop = false;
            continue;
        }
        if (mayStartLoop && runCountingLoop(bus, limit)) {
            continue;
        }
        const unsigned cycles = cpu_.step(bus);
        if (cycles == 0) {
            return false;
        }
        now_ += cycleTime_ * cycles;
        if (const auto hold = bus.takeHold()) {
            now_ = std::max(now_, *hold);
        }
        mayStartLoop = config_.fastLoops && cpu_.registers().pc < pc;
    }
    return true;
}

// As many passes of a counting loop as stepping would run before the limit:
// those whose every instruction starts before it.
bool Mcu::runCountingLoop(DeviceBus& bus, Picoseconds limit) {
    const std::uint16_t pc = cpu_.registers().pc;
    if (!bus.isRam(pc) || !cpu::countsInLoop(bus.read(pc))) {
        return false;
    }
    const std::optional<cpu::CountingLoop> loop = cpu::findCountingLoop(cpu_, bus);
    if (!loop) {
        return false;
    }
    const std::uint64_t cycleSlots =
        limit == kNever
            ? UINT64_MAX
            : static_cast<std::uint64_t>((limit - now_ - Picoseconds{1}) / cycleTime_) + 1;
    const std::uint64_t cycles =
        cpu::runCountingLoop(cpu_, bus, *loop, loop->passesWithin(cycleSlots));
    now_ += cycleTime_ * static_cast<std::int64_t>(cycles);
    return cycles != 0;
}

// The byte goes to $0050+X and, on its way there, through A.
bool Mcu::serveReceiveRoutine(DeviceBus& bus) {
    if (!line_.hasReceived()) {
        return false;
    }
    const std::uint8_t value = line_.takeReceived();
    cpu::Registers& r = cpu_.registers();
    bus.write(cpu_.address(kReceiveCell + r.x), value);
    r.a = value;
    cpu_.pullProgramCounter(bus);
    now_ += cycleTime_ * kReceiveRoutineCycles;
    return true;
}

bool Mcu::serveSendRoutine(DeviceBus& bus) {
    if (!line_.canSend()) {
        return false;
    }
    line_.send(cpu_.registers().a, now_);
    cpu_.pullProgramCounter(bus);
    now_ += cycleTime_ * kSendRoutineCycles;
    return true;
}

bool Mcu::waitingOnLine() const {
    if (cpu_.state() != cpu::RunState::Running) {
        return true;
    }
    const std::uint16_t pc = cpu_.registers().pc;
    return (pc == kReceiveRoutine && !line_.hasReceived()) ||
           (pc == kSendRoutine && !line_.canSend());
}

bool Mcu::idle() const {
    return waitingOnLine() && line_.nextEvent() == kNever;
}

Picoseconds Mcu::nextWake() const {
    return waitingOnLine() ? line_.nextEvent() : now_;
}

} // namespace sim
