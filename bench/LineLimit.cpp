#include "bench/LineLimit.h"

#include "device/BootLoaderImage.h"
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"

#include <algorithm>
#include <array>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {
// Far beyond any cell time the loader allows; only a device that has stopped
// answering runs into it.
constexpr std::chrono::seconds kPatience{10};

class IdealPc {
public:
    // Behind an adapter, each exchange starts `phase` into a period of the
    // adapter's timer.
    IdealPc(sim::Mcu& mcu, sim::Picoseconds latency, sim::Picoseconds phase)
        : mcu_(mcu), latency_(latency), phase_(phase) {}

    sim::Picoseconds now() const { return mcu_.now(); }
    void send(std::uint8_t byte) { mcu_.receive(byte); }
    void send(std::span<const std::uint8_t> bytes) { mcu_.receive(bytes); }

    // Lets the idle device wait until the adapter's timer is at this PC's
    // phase; on a plain port an exchange starts at once.
    void awaitStart() {
        if (latency_ <= sim::Picoseconds::zero()) {
            return;
        }
        const sim::Picoseconds into = mcu_.now() % latency_;
        mcu_.runUntil(mcu_.now() + (phase_ - into + latency_) % latency_);
    }

    // The next byte the device sends, with the time it reached the PC: the
    // end of its stop bit, or the adapter's delivery.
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
    sim::Picoseconds latency_;
    sim::Picoseconds phase_;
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

struct ReadEnd {
    sim::Picoseconds at;             // when the quiet time after the 256th byte ended
    std::chrono::microseconds quiet; // how long it was
};

// "R" and the 256 bytes, and the quiet time after them by the programmer's
// rule: the longest gap between two of the bytes as they reached the PC and
// a character more, never less than kQuietAfterRead.
ReadEnd IdealRead(sim::Mcu& mcu, IdealPc& pc, std::span<const std::uint8_t> expected) {
    pc.send(device::kReadCommand);
    sim::SentByte last{};
    sim::Picoseconds longestGap{};
    for (std::size_t i = 0; i < 256; ++i) {
        const sim::SentByte b = pc.receive();
        Expect(b.value == expected[i], "the read gave another byte at " + std::to_string(i));
        if (i > 0) {
            longestGap = std::max(longestGap, b.at - last.at);
        }
        last = b;
    }
    const auto quiet =
        std::max(device::kQuietAfterRead, Micros(longestGap) + device::kCharacterTime);
    const sim::Picoseconds quietEnds = last.at + sim::toPicoseconds(quiet);
    mcu.runUntil(quietEnds);
    return {quietEnds, quiet};
}

std::chrono::microseconds FastWriteLimit(const sim::McuConfig& config,
                                         std::span<const std::uint8_t> written,
                                         std::span<const std::uint8_t> fastWritten,
                                         sim::Picoseconds phase) {
    sim::McuConfig onWritten = config;
    std::copy(written.begin(), written.end(), onWritten.eeprom.begin());
    sim::Mcu mcu(onWritten);
    IdealPc pc(mcu, config.latency, phase);
    pc.send(device::FastLoaderImage);
    Expect(pc.receive().value == device::kReadyByte, "the fast loader did not answer ready");

    pc.awaitStart();
    const sim::Picoseconds start = pc.now();
    const ReadEnd before = IdealRead(mcu, pc, written);
    pc.send(device::kIdentification);
    for (std::uint8_t expected : device::kIdentified) {
        Expect(pc.receive().value == expected, "the fast loader did not identify itself");
    }
    // The programmer listens for a byte too many after the answer, too, as
    // long as after the Read before it.
    mcu.runUntil(pc.now() + sim::toPicoseconds(before.quiet));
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
    const ReadEnd end = IdealRead(mcu, pc, fastWritten);
    return Micros(end.at - start);
}

// Every exchange, each started `phase` into the adapter's period.
LineLimits MeasureFrom(const sim::McuConfig& config, std::span<const std::uint8_t> written,
                       std::span<const std::uint8_t> fastWritten, sim::Picoseconds phase) {
    sim::Mcu mcu(config);
    IdealPc pc(mcu, config.latency, phase);
    LineLimits limits{};

    pc.awaitStart();
    sim::Picoseconds start = pc.now();
    pc.send(device::BootLoaderImage);
    const sim::SentByte ready = pc.receive();
    Expect(ready.value == device::kReadyByte, "the loader did not answer ready");
    limits.boot = Micros(ready.at - start);

    pc.awaitStart();
    start = pc.now();
    // The programmer listens a little longer after the 256th byte, on
    // purpose: a byte more would mean the answer was not the unit's alone.
    // That wait is part of Read, so it is part of Read's limit too.
    limits.read = Micros(IdealRead(mcu, pc, config.eeprom).at - start);

    pc.awaitStart();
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
    limits.fastWrite = FastWriteLimit(config, written, fastWritten, phase);
    return limits;
}

constexpr std::array kEveryLimit{&LineLimits::boot, &LineLimits::read, &LineLimits::write,
                                 &LineLimits::writeCells, &LineLimits::fastWrite};
} // namespace

LineLimitSpread MeasureLineLimits(const sim::McuConfig& config,
                                  std::span<const std::uint8_t> written,
                                  std::span<const std::uint8_t> fastWritten) {
    const int starts = config.latency > sim::Picoseconds::zero() ? kStartsPerPeriod : 1;
    std::vector<LineLimits> each;
    for (int k = 0; k < starts; ++k) {
        each.push_back(MeasureFrom(config, written, fastWritten, config.latency * k / starts));
    }
    LineLimitSpread spread{each.front(), each.front()};
    for (const auto field : kEveryLimit) {
        std::chrono::microseconds sum{};
        for (const LineLimits& limits : each) {
            sum += limits.*field;
            spread.shortest.*field = std::min(spread.shortest.*field, limits.*field);
        }
        spread.mean.*field = sum / starts;
    }
    return spread;
}

} // namespace bench
