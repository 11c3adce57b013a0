// A write that reads the unit first: what it holds is kept before a cell of
// it changes, and with the fast loader it decides which cells to write. The
// question comes once that is known, so it can say how many cells and how
// long. The fast loader's cells go in frames, each answered by its read-back
// and its offset; the PC trusts nothing it did not check, and the final Read
// of all 256 cells is what the report says.
#include "device/DeviceCommands.h"
#include "device/FastLoader.h"
#include "device/FramedCells.h"
#include "files/Sha256.h"
#include "image/Cells.h"

#include <algorithm>
#include <numeric>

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

std::vector<int> CellsToWrite(const DeviceImage& before, const DeviceImage& bytes, bool every) {
    if (!every) {
        return image::DifferingCells(before, bytes);
    }
    std::vector<int> cells(image::kCells);
    std::iota(cells.begin(), cells.end(), 0);
    return cells;
}
} // namespace

Outcome DeviceCommands::endGarbled(const ReadThenWriteResult& result, int offset) {
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(LineFailedText(offset, result.confirmed), seams::MsgStyle::Critical,
                   kWriteTitle);
    view_.setStatusText("Write stopped: the line failed");
    return Outcome::Garbled;
}

ReadThenWriteResult DeviceCommands::ReadThenWrite(const DeviceImage& bytes, WritePlan plan) {
    ReadThenWriteResult result;
    if (refuseWhileUnfinished(kWriteTitle)) {
        result.outcome = Outcome::Unfinished;
        return result;
    }

    // What the unit holds now: the backup, and what a fast write must change.
    view_.setStatusText("Reading...");
    if (!openPort(kWriteTitle)) {
        view_.setStatusText("");
        result.outcome = Outcome::PortFailed;
        return result;
    }
    result.before = receiveImage(kWriteTitle, result.outcome);
    if (!result.before) {
        auto failed = entry(files::history::kRead, files::history::kReadBeforeWrite);
        failed.outcome = HistoryOutcome(result.outcome);
        record(failed);
        return result;
    }
    if (plan.keepCopy) {
        result.copyBefore =
            keepCopy(*result.before, files::history::kReadBeforeWrite, files::history::kRead);
        if (!result.copyBefore.error.empty()) {
            link_.close();
            view_.setProgressValue(0);
            messages_.show("What the unit holds could not be kept before the write.\n" +
                               result.copyBefore.error + "\nNothing was written.",
                           seams::MsgStyle::Critical, kWriteTitle);
            view_.setStatusText("");
            result.outcome = Outcome::NotKept;
            return result;
        }
    } else {
        auto read = entry(files::history::kRead, files::history::kReadBeforeWrite);
        read.sha256After = files::Sha256Hex(*result.before);
        read.outcome = files::history::kDone;
        read.message = "kept no backup: none was asked for";
        record(read);
    }
    if (!historyKept(kWriteTitle)) {
        result.outcome = Outcome::NotRecorded;
        return result;
    }

    bool fast = false;
    if (plan.loader == Loader::Fast) {
        switch (IdentifyFastLoader(line_, quietAfterBurst_)) {
        case FrameEnd::Done:
            fast = true;
            break;
        case FrameEnd::Silent:
            break;
        case FrameEnd::LineFailed:
            result.outcome = endWithoutAnswer(kWriteTitle, ExchangeEnd::LineFailed, 0);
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
    }
    link_.close();
    view_.setProgressValue(0);
    view_.setStatusText("");
    if (plan.loader == Loader::Fast && !fast) {
        // Nothing answered the identification: the standard loader, which
        // takes no frames, or a unit reset since its fast Boot. Only an OK
        // starts the full Write; Escape, closing the box or a signal does not.
        if (messages_.show(kNotFast, seams::MsgStyle::OkCancel, kWriteTitle) !=
            seams::MsgAnswer::Ok) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
    }
    result.fast = fast;
    if (fast) {
        result.written = CellsToWrite(*result.before, bytes, plan.everyCell);
    }
    // Nothing to write changes nothing: no question, and the closing read
    // says so.
    const bool writes = !fast || !result.written.empty();
    if (writes &&
        !confirm({link_.port(),
                  fast ? static_cast<int>(result.written.size()) : static_cast<int>(image::kCells),
                  fast, result.copyBefore.file, !plan.keepCopy})) {
        result.outcome = Outcome::Cancelled;
        return result;
    }
    view_.setStatusText("Writing...");
    if (!openPort(kWriteTitle)) {
        view_.setStatusText("");
        result.outcome = Outcome::PortFailed;
        return result;
    }
    if (fast) {
        writeCells(bytes, plan, result);
        return result;
    }
    result.outcome = fullWrite(bytes, result.badOffsets, plan, &result);
    if (result.outcome != Outcome::Done) {
        result.badOffsets.clear();
    }
    places_.records.prune();
    return result;
}

void DeviceCommands::writeCells(const DeviceImage& bytes, const WritePlan& plan,
                                ReadThenWriteResult& result) {
    auto write = entry(files::history::kWrite, plan.reason);
    write.loader = files::history::kFastLoader; // only the fast loader takes frames
    write.writtenFrom = plan.writtenFrom;
    write.sha256Before = files::Sha256Hex(*result.before);
    const auto ended = [&](Outcome outcome) {
        result.outcome = outcome;
        write.written = result.confirmed;
        write.outcome = HistoryOutcome(outcome);
        record(write);
    };
    if (!result.written.empty()) {
        if (!noteWrite(kWriteTitle)) {
            result.outcome = Outcome::NotRecorded;
            return;
        }
        startProgress(ProgressDetail::Unit::Cell, static_cast<int>(result.written.size()));
        for (int offset : result.written) {
            const auto cell = static_cast<std::uint8_t>(offset);
            const CellAnswer answer =
                WriteFramedCell(line_, cell, bytes[static_cast<std::size_t>(offset)]);
            if (answer.end != FrameEnd::Done) {
                // The loader may hold part of the frame: it is brought back
                // to its command loop, and the note stays, as the unit's
                // state is not known for certain.
                ResyncFastLoader(line_, quietAfterBurst_);
                ended(answer.end == FrameEnd::Garbled
                          ? endGarbled(result, offset)
                          : endWithoutAnswer(kWriteTitle,
                                             answer.end == FrameEnd::LineFailed
                                                 ? ExchangeEnd::LineFailed
                                                 : ExchangeEnd::Silent,
                                             static_cast<int>(result.confirmed.size())));
                return;
            }
            result.confirmed.push_back(offset);
            interrupted_.confirmed(offset);
            stepProgress(static_cast<int>(result.confirmed.size()));
        }
    }

    // Every cell is checked at the end, the ones not written included. A byte
    // waiting now was sent by nobody the PC asked.
    if (line_.waiting() > 0) {
        ResyncFastLoader(line_, quietAfterBurst_);
        ended(endGarbled(result, result.written.empty() ? 0 : result.written.back()));
        return;
    }
    view_.setStatusText("Verifying...");
    result.after = receiveImage(kWriteTitle, result.outcome);
    if (!result.after) {
        auto failed = entry(files::history::kRead, files::history::kVerifyingRead);
        failed.outcome = HistoryOutcome(result.outcome);
        record(failed);
        ended(result.outcome);
        return;
    }
    link_.close();
    // The Read came back whole: the loader is in its command loop again.
    if (!result.written.empty()) {
        forgetWrite(kWriteTitle);
    }
    // Kept now, recorded after the write it verifies.
    result.copyAfter = places_.records.keepCopy(*result.after, link_.port());
    result.badOffsets = image::DifferingCells(*result.after, bytes);
    for (int offset : result.badOffsets) {
        if (!std::binary_search(result.written.begin(), result.written.end(), offset)) {
            result.changedUnwritten.push_back(offset);
        }
    }
    write.failed = result.badOffsets;
    write.sha256After = files::Sha256Hex(*result.after);
    ended(Outcome::Done);
    recordRead(*result.after, result.copyAfter, files::history::kVerifyingRead,
               files::history::kRead);
    places_.records.prune();
    WriteOutcome report;
    report.badOffsets = result.badOffsets;
    report.cellByCell = true;
    report.written = result.written;
    report.changedUnwritten = result.changedUnwritten;
    report.backupBefore = result.copyBefore.file;
    report.backupAfter = result.copyAfter.file;
    messages_.show(WriteReportText(report), seams::MsgStyle::Ok, "");
    view_.setStatusText("");
    endProgress();
}

} // namespace device
