#include "device/FramedCells.h"

#include "device/FastLoader.h"

namespace device {

namespace {
FrameEnd FromMissing(const Received& received) {
    return received.status == Received::Status::LineFailed ? FrameEnd::LineFailed
                                                           : FrameEnd::Silent;
}
} // namespace

FrameEnd IdentifyFastLoader(LoaderLine& line, std::chrono::microseconds quietAfter) {
    line.link().discardInput();
    line.sendAll(kIdentification);
    // A unit behind a slow link may take its time: each byte of the answer
    // gets the whole receive time-out, so a late answer is never left on
    // the line for the next exchange to take.
    for (std::size_t i = 0; i < kIdentified.size(); ++i) {
        const Received answer = line.receive();
        if (!answer.hasByte()) {
            return i == 0 ? FromMissing(answer) : FrameEnd::Garbled;
        }
        if (answer.value != kIdentified[i]) {
            return FrameEnd::Garbled;
        }
    }
    return line.staysQuiet(quietAfter) ? FrameEnd::Done : FrameEnd::Garbled;
}

CellAnswer WriteFramedCell(LoaderLine& line, std::uint8_t offset, std::uint8_t value) {
    // A byte waiting before the frame goes out is one nobody asked for: the
    // line is not in step, and it would pass for this cell's answer.
    if (line.waiting() > 0) {
        return {FrameEnd::Garbled, 0};
    }
    const auto sentAt = line.now();
    line.sendAll(FrameFor(offset, value));
    const Received readBack = line.receive();
    if (!readBack.hasByte()) {
        return {FromMissing(readBack), 0};
    }
    // The unit answers a frame it refuses at once, and one it takes only
    // after the cell's erase and programming.
    if (line.now() - sentAt < kMinimumCellTime) {
        return {FrameEnd::Garbled, 0};
    }
    const Received echoedOffset = line.receive();
    if (echoedOffset.status == Received::Status::LineFailed) {
        return {FrameEnd::LineFailed, 0};
    }
    if (!echoedOffset.hasByte() || echoedOffset.value != offset) {
        return {FrameEnd::Garbled, 0};
    }
    return {FrameEnd::Done, readBack.value};
}

void ResyncFastLoader(LoaderLine& line, std::chrono::microseconds quiet) {
    line.sendAll(kResync);
    line.drain(quiet);
}

} // namespace device
