#include "device/Exchanges.h"

#include "device/BootLoaderImage.h"

#include <algorithm>
#include <optional>

namespace device {

ExchangeEnd FromMissing(const Received& received) {
    return received.status == Received::Status::LineFailed ? ExchangeEnd::LineFailed
                                                           : ExchangeEnd::Silent;
}

void SendLoader(LoaderLine& line, std::span<const std::uint8_t> table,
                const StepObserver& sending) {
    for (std::size_t i = 1; i <= table.size(); ++i) {
        sending(static_cast<int>(i));
        line.send(table[i - 1]);
    }
}

BootExchange AwaitReady(LoaderLine& line) {
    const Received answer = line.receive();
    if (!answer.hasByte()) {
        return {FromMissing(answer), 0};
    }
    return {answer.value == kReadyByte ? ExchangeEnd::Done : ExchangeEnd::WrongAnswer,
            answer.value};
}

ReadExchange ReadCells(LoaderLine& line, std::chrono::microseconds minimumQuiet,
                       const StepObserver& received) {
    ReadExchange read;
    // Whatever reached the line before "R" (the end of an earlier transfer)
    // is not part of the answer.
    line.link().discardInput();
    line.send(kReadCommand);
    std::chrono::microseconds longestGap{0};
    std::optional<Clock::time_point> previous;
    for (std::size_t i = 0; i < image::kCells; ++i) {
        const Received byte = line.receive();
        if (!byte.hasByte()) {
            read.end = FromMissing(byte);
            return read;
        }
        const auto now = line.now();
        if (previous) {
            longestGap = std::max(
                longestGap, std::chrono::duration_cast<std::chrono::microseconds>(now - *previous));
        }
        previous = now;
        read.bytes[i] = byte.value;
        read.received = static_cast<int>(i + 1);
        received(read.received);
    }
    // The unit sends its 256 bytes back to back; a USB adapter hands them
    // over in batches on its latency timer, which shows as the longest gap
    // between them. A byte more would come within that gap and a character:
    // some byte of the 256 was then not the unit's, every later one is
    // shifted, and none can be trusted.
    read.quietAfter = std::max(minimumQuiet, longestGap + kCharacterTime);
    if (!line.staysQuiet(read.quietAfter)) {
        read.end = ExchangeEnd::ExtraBytes;
    }
    return read;
}

WriteExchange WriteCells(LoaderLine& line, const DeviceImage& bytes,
                         const CellObserver& confirmed) {
    WriteExchange write;
    // Whatever waits on the line now would pass for the first echo.
    line.link().discardInput();
    line.send(kWriteCommand);
    std::chrono::microseconds slowestMatched{0};
    for (std::size_t i = 0; i < image::kCells; ++i) {
        const std::uint8_t sent = bytes[i];
        const auto sentAt = line.now();
        line.send(sent);
        const Received echo = line.receive();
        if (!echo.hasByte()) {
            write.end = FromMissing(echo);
            return write;
        }
        // The unit takes the next byte only after this echo: an echo sooner
        // than a cell can be programmed, or a second byte behind it, is not
        // this cell's, and one more byte sent could overrun the unit.
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(line.now() - sentAt);
        if (took < kMinimumCellTime || line.waiting() > 0) {
            write.end = ExchangeEnd::ExtraBytes;
            return write;
        }
        if (echo.value == sent) {
            slowestMatched = std::max(slowestMatched, took);
        } else if (!line.staysQuiet(EchoSettle(slowestMatched))) {
            // A differing echo is a cell that did not take the byte, unless
            // the cell's own echo is still on its way.
            write.end = ExchangeEnd::ExtraBytes;
            return write;
        } else {
            write.badOffsets.push_back(static_cast<int>(i));
        }
        write.echoes[i] = echo.value;
        write.confirmed = static_cast<int>(i + 1);
        confirmed(static_cast<int>(i));
    }
    // An echo still to come after the last one means the unit is behind the
    // PC, and may still be waiting for a byte it lost.
    if (!line.staysQuiet(EchoSettle(slowestMatched))) {
        write.end = ExchangeEnd::ExtraBytes;
    }
    return write;
}

} // namespace device
