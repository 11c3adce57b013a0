#pragma once

#include "device/Clock.h"
#include "device/SerialLink.h"

#include <chrono>
#include <cstdint>

namespace device {

// One empty poll of the line is worth this much waiting, so the poll limit is
// the same length of silence on every PC: 500,000 polls = 2.0 s, longer than
// the device needs to erase, program and read back one cell.
inline constexpr std::chrono::microseconds kPollInterval{4};
inline constexpr long long kPollLimit = 500000;
inline constexpr std::chrono::microseconds kReceiveTimeout = kPollInterval * kPollLimit;

// One character on the line: 10 bits at 9600 baud.
inline constexpr std::chrono::microseconds kCharacterTime{1042};

// A cell's erase and its programming pass each need 10 ms of the EEPROM, and
// the loaders' delay gives it that up to a bus clock of about 52 MHz, far
// above any part of the family. So a cell's answer that comes sooner than
// this after its data left the PC cannot be the unit's answer for that cell:
// it is a byte the line made up, or one meant for something else.
inline constexpr std::chrono::microseconds kMinimumCellTime = std::chrono::milliseconds(20);

// After an echo that differs from its byte, and after a Write's last echo,
// the line must stay quiet this long: the echo of a unit that is a byte
// behind the PC (a stray byte taken for an echo) shows within one cell of
// the slowest seen so far, and a quarter more. Before any cell's pace is
// known, the receive time-out.
constexpr std::chrono::microseconds EchoSettle(std::chrono::microseconds slowestCell) {
    if (slowestCell.count() <= 0) {
        return kReceiveTimeout;
    }
    const auto settle = slowestCell + slowestCell / 4 + 2 * kCharacterTime;
    return settle < kReceiveTimeout ? settle : kReceiveTimeout;
}

// One received byte, or why there is none.
struct Received {
    enum class Status { Byte, TimedOut, LineFailed };
    Status status = Status::Byte;
    std::uint8_t value = 0;

    // The wait ran out with the line still there; a failed line is not a
    // time-out, though neither brings a byte.
    bool TimedOut() const { return status == Status::TimedOut; }
    bool lineFailed() const { return status == Status::LineFailed; }
    bool hasByte() const { return status == Status::Byte; }
};

// The serial line as the loaders' exchanges use it: bytes out, bytes in with
// a patience, and the quiet that tells an exchange has ended.
class LoaderLine {
public:
    LoaderLine(SerialLink& link, Clock& clock) : link_(link), clock_(clock) {}

    SerialLink& link() { return link_; }
    Clock::time_point now() { return clock_.now(); }

    void send(std::uint8_t byte) { link_.Output(byte); }
    template <typename Bytes> void sendAll(const Bytes& bytes) {
        for (std::uint8_t byte : bytes) {
            link_.Output(byte);
        }
    }
    // The oldest waiting byte, or why none came within `patience` (counted
    // in empty polls of kPollInterval, as the receive time-out is).
    Received receive(std::chrono::microseconds patience = kReceiveTimeout);
    // True when no byte arrives for `quiet` (or the line has failed, so none
    // will); the byte that broke the quiet stays waiting.
    bool staysQuiet(std::chrono::microseconds quiet);
    // Bytes already waiting, not yet taken.
    int waiting() { return link_.InBufferCount(); }
    // Lets whatever is still arriving go by until the line has been quiet for
    // `quiet`, giving up after one receive time-out of a line that babbles.
    void drain(std::chrono::microseconds quiet);

private:
    SerialLink& link_;
    Clock& clock_;
};

} // namespace device
