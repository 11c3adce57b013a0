// Write through the fast loader: read the unit, program only the cells that
// differ, read it all back. A unit that does not answer as the fast loader
// gets the full Write instead.
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"

namespace device {

namespace {
constexpr const char* kNotFast =
    "The unit did not answer as the fast loader (it was booted with the standard loader, by "
    "another program, or reset since). All 256 cells are written as usual.";
} // namespace

bool DeviceCommands::fastLoaderAnswers() {
    link_.discardInput();
    for (std::uint8_t byte : kIdentification) {
        link_.Output(byte);
    }
    const Received answer = receiveWithin(kIdentifyPatience);
    // Anything but the refusal byte is not the fast loader: treated as the
    // standard one, whose full Write takes no one-cell commands.
    const bool fast = !answer.TimedOut() && answer.value == kCellRefused;
    if (!fast) {
        drainLine();
    }
    return fast;
}

Outcome DeviceCommands::writeCell(std::uint8_t offset, std::uint8_t value) {
    for (std::uint8_t byte : {kCellCommand, offset, CellCheck(offset, value), value}) {
        link_.Output(byte);
    }
    const Received answer = ReceiveByte();
    const bool refused =
        !answer.TimedOut() && answer.value == kCellRefused && value != kCellRefused;
    if (answer.TimedOut() || refused) {
        // Some of the command may not have arrived: the loader could still
        // be waiting for the rest, and would take what comes next for it.
        // These bytes finish any such command with a check that fails, and
        // mean nothing to the loader otherwise.
        for (std::uint8_t byte : ResyncBytes(offset, value)) {
            link_.Output(byte);
        }
        drainLine();
    }
    if (answer.TimedOut()) {
        return endWithoutAnswer(kWriteTitle, answer.status);
    }
    interrupted_.confirmed(offset);
    return Outcome::Done;
}

FastWriteResult DeviceCommands::FastWrite(const DeviceImage& bytes) {
    FastWriteResult result;
    if (refuseWhileUnfinished(kWriteTitle)) {
        result.outcome = Outcome::Unfinished;
        return result;
    }
    if (messages_.show("Are you sure?", seams::MsgStyle::OkCancel, kWriteTitle) ==
        seams::MsgAnswer::Cancel) {
        result.outcome = Outcome::Cancelled;
        return result;
    }

    // What the unit holds now: what a write must change, and the backup.
    view_.setStatusText("Reading...");
    if (!openPort(kWriteTitle)) {
        view_.setStatusText("");
        result.outcome = Outcome::PortFailed;
        return result;
    }
    view_.setProgressMax(kImageBytes);
    view_.setProgressValue(0);
    result.before = receiveImage(kWriteTitle, result.outcome);
    if (!result.before) {
        return result;
    }
    if (!view_.KeepUnitContent(*result.before)) {
        link_.close();
        view_.setProgressValue(0);
        view_.setStatusText("");
        result.outcome = Outcome::NotKept;
        return result;
    }

    if (!fastLoaderAnswers()) {
        link_.close();
        view_.setProgressValue(0);
        // A box closed without its OK (Escape, or the window asked to close
        // meanwhile) starts no write.
        if (messages_.show(kNotFast, seams::MsgStyle::Information, kWriteTitle) ==
            seams::MsgAnswer::Cancel) {
            view_.setStatusText("");
            result.outcome = Outcome::Cancelled;
            return result;
        }
        result.outcome = fullWrite(bytes, result.badOffsets);
        if (result.outcome != Outcome::Done) {
            result.badOffsets.clear();
        }
        return result;
    }
    result.fast = true;

    for (int offset = 0; offset < kImageBytes; ++offset) {
        if ((*result.before)[static_cast<std::size_t>(offset)] !=
            bytes[static_cast<std::size_t>(offset)]) {
            result.changed.push_back(offset);
        }
    }
    if (!result.changed.empty()) {
        if (!noteWrite(kWriteTitle)) {
            result.outcome = Outcome::NotRecorded;
            return result;
        }
        view_.setStatusText("Writing...");
        view_.setProgressMax(static_cast<int>(result.changed.size()));
        view_.setProgressValue(0);
        int done = 0;
        for (int offset : result.changed) {
            const auto cell = static_cast<std::uint8_t>(offset);
            result.outcome = writeCell(cell, bytes[static_cast<std::size_t>(offset)]);
            if (result.outcome != Outcome::Done) {
                return result;
            }
            view_.setProgressValue(++done);
        }
        forgetWrite(kWriteTitle);
    }

    // Every cell is checked at the end, the ones not written included.
    view_.setStatusText("Verifying...");
    view_.setProgressMax(kImageBytes);
    view_.setProgressValue(0);
    result.after = receiveImage(kWriteTitle, result.outcome);
    if (!result.after) {
        return result;
    }
    link_.close();
    for (int offset = 0; offset < kImageBytes; ++offset) {
        if ((*result.after)[static_cast<std::size_t>(offset)] !=
            bytes[static_cast<std::size_t>(offset)]) {
            result.badOffsets.push_back(offset);
        }
    }
    view_.ReportWrite(result.badOffsets);
    view_.setStatusText("");
    return result;
}

} // namespace device
