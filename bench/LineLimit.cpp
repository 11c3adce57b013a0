#include "bench/LineLimit.h"

#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"

#include <algorithm>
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

namespace {
// "R" and the 256 bytes, and the quiet time after them; returns when the
// last one ended.
sim::Picoseconds IdealRead(sim::Mcu& mcu, IdealPc& pc, std::span<const std::uint8_t> expected) {
    pc.send(device::kReadCommand);
    sim::SentByte last{};
    for (std::size_t i = 0; i < 256; ++i) {
        last = pc.receive();
        Expect(last.value == expected[i], "the read gave another byte at " + std::to_string(i));
    }
    const sim::Picoseconds quietEnds = last.at + sim::toPicoseconds(device::kQuietAfterRead);
    mcu.runUntil(quietEnds);
    return quietEnds;
}

std::chrono::microseconds FastWriteLimit(const sim::McuConfig& config,
                                         std::span<const std::uint8_t> written,
                                         std::span<const std::uint8_t> fastWritten) {
    sim::McuConfig onWritten = config;
    std::copy(written.begin(), written.end(), onWritten.eeprom.begin());
    sim::Mcu mcu(onWritten);
    IdealPc pc(mcu);
    pc.send(device::FastLoaderImage);
    Expect(pc.receive().value == device::kReadyByte, "the fast loader did not answer ready");

    const sim::Picoseconds start = pc.now();
    IdealRead(mcu, pc, written);
    pc.send(device::kIdentification);
    for (std::uint8_t expected : device::kIdentified) {
        Expect(pc.receive().value == expected, "the fast loader did not identify itself");
    }
    // The programmer listens for a byte too many after the answer, too.
    mcu.runUntil(pc.now() + sim::toPicoseconds(device::kQuietAfterRead));
    for (std::size_t i = 0; i < fastWritten.size(); ++i) {
        if (fastWritten[i] == written[i]) {
            continue;
        }
        const auto offset = static_cast<std::uint8_t>(i);
        pc.send(device::FrameFor(offset, fastWritten[i]));
        Expect(pc.receive().value == fastWritten[i],
               "cell " + std::to_string(i) + " did not program");
        Expect(pc.receive().value == offset, "cell " + std::to_string(i) + " answered another");
    }
    const sim::Picoseconds end = IdealRead(mcu, pc, fastWritten);
    return Micros(end - start);
}
} // namespace

LineLimits MeasureLineLimits(const sim::McuConfig& config, std::span<const std::uint8_t> written,
                             std::span<const std::uint8_t> fastWritten) {
    sim::Mcu mcu(config);
    IdealPc pc(mcu);
    LineLimits limits{};

    sim::Picoseconds start = pc.now();
    pc.send(device::BootLoaderImage);
    const sim::SentByte ready = pc.receive();
    Expect(ready.value == device::kReadyByte, "the loader did not answer ready");
    limits.boot = Micros(ready.at - start);

    start = pc.now();
    // The programmer listens a little longer after the 256th byte, on
    // purpose: a byte more would mean the answer was not the unit's alone.
    // That wait is part of Read, so it is part of Read's limit too.
    limits.read = Micros(IdealRead(mcu, pc, config.eeprom) - start);

    start = pc.now();
    pc.send(device::kWriteCommand);
    sim::SentByte last{};
    sim::Picoseconds slowest{};
    for (std::size_t i = 0; i < written.size(); ++i) {
        const sim::Picoseconds sentAt = pc.now();
        pc.send(written[i]);
        last = pc.receive();
        Expect(last.value == written[i], "cell " + std::to_string(i) + " did not program");
        slowest = std::max(slowest, last.at - sentAt);
    }
    // After the last echo the programmer listens for one more, which a unit
    // a byte behind would send: part of the Write, so part of its limit.
    const auto exchange = Micros(last.at - start);
    limits.write = exchange + device::EchoSettle(Micros(slowest));
    const auto characters = static_cast<std::int64_t>(1 + 2 * written.size());
    limits.writeCells = exchange - Micros(mcu.characterTime() * characters);
    limits.fastWrite = FastWriteLimit(config, written, fastWritten);
    return limits;
}

} // namespace bench
