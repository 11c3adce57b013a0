#include "bench/LineLimit.h"

#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"

#include <deque>
#include <stdexcept>
#include <string>

namespace bench {

namespace {
// Far beyond any cell time the loader allows; only a device that has stopped
// answering runs into it.
constexpr std::chrono::seconds kPatience{10};

class IdealPc {
public:
    explicit IdealPc(sim::Mcu& mcu) : mcu_(mcu) {}

    sim::Picoseconds now() const { return mcu_.now(); }
    void send(std::uint8_t byte) { mcu_.receive(byte); }
    void send(std::span<const std::uint8_t> bytes) { mcu_.receive(bytes); }

    // The next byte the device sends, with the time its stop bit ends.
    sim::SentByte receive() {
        while (pending_.empty()) {
            const sim::RunResult result =
                mcu_.runFor(sim::toPicoseconds(kPatience), sim::StopOn::ByteSent);
            for (const sim::SentByte& b : mcu_.takeSent()) {
                pending_.push_back(b);
            }
            if (result != sim::RunResult::ByteSent && pending_.empty()) {
                throw std::runtime_error("the device model stopped answering");
            }
        }
        const sim::SentByte b = pending_.front();
        pending_.pop_front();
        return b;
    }

private:
    sim::Mcu& mcu_;
    std::deque<sim::SentByte> pending_;
};

std::chrono::microseconds Micros(sim::Picoseconds duration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(duration);
}

void Expect(bool holds, const std::string& what) {
    if (!holds) {
        throw std::runtime_error("line limit: " + what);
    }
}
} // namespace

LineLimits MeasureLineLimits(const sim::McuConfig& config, std::span<const std::uint8_t> written) {
    sim::Mcu mcu(config);
    IdealPc pc(mcu);
    LineLimits limits{};

    sim::Picoseconds start = pc.now();
    pc.send(device::BootLoaderImage);
    const sim::SentByte ready = pc.receive();
    Expect(ready.value == device::kReadyByte, "the loader did not answer ready");
    limits.boot = Micros(ready.at - start);

    start = pc.now();
    pc.send(device::kReadCommand);
    sim::SentByte last{};
    for (std::size_t i = 0; i < 256; ++i) {
        last = pc.receive();
        Expect(last.value == config.eeprom[i],
               "the read gave another byte at " + std::to_string(i));
    }
    // The programmer then listens a little longer, on purpose: a byte more
    // would mean the answer was not the unit's alone. That wait is part of
    // Read, so it is part of Read's limit too.
    limits.read = Micros(last.at - start) + device::kQuietAfterRead;

    start = pc.now();
    pc.send(device::kWriteCommand);
    for (std::size_t i = 0; i < written.size(); ++i) {
        pc.send(written[i]);
        last = pc.receive();
        Expect(last.value == written[i], "cell " + std::to_string(i) + " did not program");
    }
    limits.write = Micros(last.at - start);
    const auto characters = static_cast<std::int64_t>(1 + 2 * written.size());
    limits.writeCells = limits.write - Micros(mcu.characterTime() * characters);
    return limits;
}

} // namespace bench
