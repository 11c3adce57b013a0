// A write that reads the unit first: what it holds is kept before a cell of
// it changes, and with the fast loader it decides which cells to write. The
// fast loader's cells go in frames, each answered by its read-back and its
// offset; the PC trusts nothing it did not check, and the final Read of all
// 256 cells is what the report says.
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"
#include "device/FramedCells.h"
#include "image/HexText.h"

#include <algorithm>

namespace device {

namespace {
constexpr const char* kNotFast =
    "The unit did not answer as the fast loader (it was reset and booted with the standard "
    "loader since, or by another program). OK writes all 256 cells as usual, with the standard "
    "loader; Cancel writes nothing.";
constexpr const char* kIdentificationGarbled =
    "The unit's answer to the question which loader runs was not the fast loader's, nor "
    "silence: noise on the line, or a loose cable. Nothing was written. Check the cable and "
    "write again.";

std::string AddressList(const std::vector<int>& offsets) {
    if (offsets.empty()) {
        return "none";
    }
    std::string list;
    for (int offset : offsets) {
        list += (list.empty() ? "" : " ") + image::CellAddress(offset);
    }
    return list;
}

std::vector<int> CellsToWrite(const DeviceImage& before, const DeviceImage& bytes, bool every) {
    std::vector<int> cells;
    for (int offset = 0; offset < kImageBytes; ++offset) {
        const auto at = static_cast<std::size_t>(offset);
        if (every || before[at] != bytes[at]) {
            cells.push_back(offset);
        }
    }
    return cells;
}
} // namespace

Outcome DeviceCommands::endGarbled(const ReadThenWriteResult& result, int offset) {
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show("The line failed during the write: what came back for cell $" +
                       image::CellAddress(offset) +
                       " was not the unit's answer for it (noise on the line, or a loose "
                       "cable), so nothing more was sent.\nCells written and read back "
                       "before it: " +
                       AddressList(result.confirmed) +
                       ".\nThe unit may hold part of a cell command: reset it into its "
                       "bootstrap, boot it again, read it and write again.",
                   seams::MsgStyle::Critical, kWriteTitle);
    view_.setStatusText("Write stopped: the line failed");
    return Outcome::Garbled;
}

ReadThenWriteResult DeviceCommands::ReadThenWrite(const DeviceImage& bytes, WritePlan plan) {
    ReadThenWriteResult result;
    if (refuseWhileUnfinished(kWriteTitle)) {
        result.outcome = Outcome::Unfinished;
        return result;
    }
    if (messages_.show("Are you sure?", seams::MsgStyle::OkCancel, kWriteTitle) ==
        seams::MsgAnswer::Cancel) {
        result.outcome = Outcome::Cancelled;
        return result;
    }

    // What the unit holds now: the backup, and what a fast write must change.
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

    if (plan.loader == Loader::Fast) {
        switch (IdentifyFastLoader(line_, quietAfterBurst_)) {
        case FrameEnd::Done:
            writeCells(bytes, plan, result);
            return result;
        case FrameEnd::Silent:
            break;
        case FrameEnd::LineFailed:
            result.outcome = endWithoutAnswer(kWriteTitle, Received::Status::LineFailed);
            return result;
        case FrameEnd::Garbled:
            line_.drain(quietAfterBurst_);
            link_.close();
            view_.setProgressValue(0);
            messages_.show(kIdentificationGarbled, seams::MsgStyle::Critical, kWriteTitle);
            view_.setStatusText("");
            result.outcome = Outcome::Garbled;
            return result;
        }
        // Nothing answered the identification: the standard loader, which
        // takes no frames, or a unit reset since its fast Boot. Only an OK
        // starts the full Write; Escape, closing the box or a signal does not.
        link_.close();
        view_.setProgressValue(0);
        if (messages_.show(kNotFast, seams::MsgStyle::OkCancel, kWriteTitle) !=
            seams::MsgAnswer::Ok) {
            view_.setStatusText("");
            result.outcome = Outcome::Cancelled;
            return result;
        }
    } else {
        link_.close();
        view_.setProgressValue(0);
    }
    result.outcome = fullWrite(bytes, result.badOffsets);
    if (result.outcome != Outcome::Done) {
        result.badOffsets.clear();
    }
    return result;
}

void DeviceCommands::writeCells(const DeviceImage& bytes, WritePlan plan,
                                ReadThenWriteResult& result) {
    result.fast = true;
    result.written = CellsToWrite(*result.before, bytes, plan.everyCell);
    if (!result.written.empty()) {
        if (!noteWrite(kWriteTitle)) {
            result.outcome = Outcome::NotRecorded;
            return;
        }
        view_.setStatusText("Writing...");
        view_.setProgressMax(static_cast<int>(result.written.size()));
        view_.setProgressValue(0);
        for (int offset : result.written) {
            const auto cell = static_cast<std::uint8_t>(offset);
            const CellAnswer answer =
                WriteFramedCell(line_, cell, bytes[static_cast<std::size_t>(offset)]);
            if (answer.end != FrameEnd::Done) {
                // The loader may hold part of the frame: it is brought back
                // to its command loop, and the note stays, as the unit's
                // state is not known for certain.
                ResyncFastLoader(line_, quietAfterBurst_);
                result.outcome =
                    answer.end == FrameEnd::Garbled
                        ? endGarbled(result, offset)
                        : endWithoutAnswer(kWriteTitle, answer.end == FrameEnd::LineFailed
                                                            ? Received::Status::LineFailed
                                                            : Received::Status::TimedOut);
                return;
            }
            result.confirmed.push_back(offset);
            interrupted_.confirmed(offset);
            view_.setProgressValue(static_cast<int>(result.confirmed.size()));
        }
    }

    // Every cell is checked at the end, the ones not written included. A byte
    // waiting now was sent by nobody the PC asked.
    if (line_.waiting() > 0) {
        ResyncFastLoader(line_, quietAfterBurst_);
        result.outcome = endGarbled(result, result.written.empty() ? 0 : result.written.back());
        return;
    }
    view_.setStatusText("Verifying...");
    view_.setProgressMax(kImageBytes);
    view_.setProgressValue(0);
    result.after = receiveImage(kWriteTitle, result.outcome);
    if (!result.after) {
        return;
    }
    link_.close();
    // The Read came back whole: the loader is in its command loop again.
    if (!result.written.empty()) {
        forgetWrite(kWriteTitle);
    }
    for (int offset = 0; offset < kImageBytes; ++offset) {
        const auto at = static_cast<std::size_t>(offset);
        if ((*result.after)[at] == bytes[at]) {
            continue;
        }
        result.badOffsets.push_back(offset);
        if (!std::binary_search(result.written.begin(), result.written.end(), offset)) {
            result.changedUnwritten.push_back(offset);
        }
    }
    view_.ReportWrite({result.badOffsets, true, result.written, result.changedUnwritten});
    view_.setStatusText("");
}

} // namespace device
