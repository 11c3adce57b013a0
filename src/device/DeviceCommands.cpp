/*
 * Runs Boot, Read and Write on the unit behind the selected port by wrapping the line exchanges
 * (SendLoader and AwaitReady, ReadCells, WriteCells) in what the user sees: questions, progress,
 * status text, the port opened and closed, and a history entry. Each command first checks the
 * notes of interrupted writes (standingNote, confirmOtherUnit) and only then opens the port. A
 * write needs its history and its note in place before any byte that programs goes out, and the
 * note is removed only after every echo has come in. The end* helpers close the port, show why and
 * turn the exchange's end into an Outcome; booted_ remembers per port device which loader the last
 * good Boot started.
 */
#include "device/DeviceCommands.h"

#include "device/BootLoaderImage.h"
#include "device/FastLoader.h"
#include "files/Sha256.h"
#include "image/FileError.h"
#include "image/WorkImage.h"

#include <algorithm>

namespace device {

namespace {
constexpr const char* kBootTitle = "Boot";
constexpr const char* kReadTitle = "Read";
constexpr const char* kNoTitle = ""; // the box carries the application title
constexpr const char* kExtraBytesStatus = "Read failed: extra bytes on the line";

// The exchange's end maps one-to-one onto the Outcome of the same name; the return after the
// switch only catches a value outside the enumerators.
Outcome FromEnd(ExchangeEnd end) {
    switch (end) {
    case ExchangeEnd::Done:
        return Outcome::Done;
    case ExchangeEnd::Silent:
        return Outcome::Silent;
    case ExchangeEnd::LineFailed:
        return Outcome::LineFailed;
    case ExchangeEnd::WrongAnswer:
        return Outcome::WrongAnswer;
    case ExchangeEnd::ExtraBytes:
        return Outcome::ExtraBytes;
    }
    return Outcome::Silent;
}
} // namespace

// ExtraBytes is not among these: the unit did answer, only with more bytes than it sends.
bool IsNoAnswer(Outcome outcome) {
    return outcome == Outcome::Silent || outcome == Outcome::WrongAnswer ||
           outcome == Outcome::LineFailed;
}

// Several outcomes share one spelling: Silent and WrongAnswer are both no answer, Garbled counts
// as a failed line, and the four outcomes that end in a refusal on the PC's side all read as
// refused.
const char* HistoryOutcome(Outcome outcome) {
    namespace h = files::history;
    switch (outcome) {
    case Outcome::Done:
        return h::kDone;
    case Outcome::Cancelled:
        return h::kCancelled;
    case Outcome::Silent:
    case Outcome::WrongAnswer:
        return h::kNoAnswer;
    case Outcome::LineFailed:
    case Outcome::Garbled:
        return h::kLineFailed;
    case Outcome::ExtraBytes:
        return h::kExtraBytes;
    case Outcome::PortFailed:
        return h::kPortFailed;
    case Outcome::Unfinished:
    case Outcome::NotRecorded:
    case Outcome::NotKept:
    case Outcome::ImageRefused:
        return h::kRefused;
    }
    return h::kRefused;
}

DeviceCommands::DeviceCommands(SerialLink& link, Clock& clock, InterruptedWrites& interrupted,
                               seams::CommandView& view, seams::MessageBox& messages,
                               CommandPlaces places)
    : link_(link), line_(link, clock), interrupted_(interrupted), view_(view), messages_(messages),
      places_(std::move(places)) {}

Received DeviceCommands::ReceiveByte() {
    return line_.receive(kReceiveTimeout);
}

Loader DeviceCommands::bootedLoader() {
    // A port with no remembered Boot, or whose Boot failed or is under way (remembered as none),
    // counts as running the standard loader.
    return booted_->find(link_.port().device).value_or(Loader::Standard);
}

// On failure the link is closed anyway and the progress bar reset; the caller clears the status
// text and returns PortFailed, so nothing is sent.
bool DeviceCommands::openPort(const char* title) {
    const image::Status opened = link_.open();
    if (opened) {
        return true;
    }
    link_.close();
    view_.setProgressValue(0);
    messages_.show("Cannot open " + Printable(link_.port().describe()) + ": " + opened.reason(),
                   seams::MsgStyle::Critical, title);
    return false;
}

std::optional<InterruptedWrite> DeviceCommands::standingNote() {
    auto note = interrupted_.find(link_.port().device);
    // A program that has the port open now may be writing to it: its note is
    // of a write under way, not of one cut short, and the port's own lock
    // refuses this command as busy.
    if (note && link_.inUseElsewhere()) {
        return std::nullopt;
    }
    return note;
}

// Only Boot calls this, after the user said the unit was reset; it is what turns a standing note
// into an interrupted write in the history.
image::Status DeviceCommands::countAsReset(const InterruptedWrite& note) {
    // Recorded before the loader it ran through is forgotten; a program
    // killed mid-write could record nothing itself.
    auto write = entry(files::history::kWrite, files::history::kWrite);
    // When the note cannot be removed nothing is recorded, and Boot shows the reason and sends
    // nothing, so the note and the history stay in agreement.
    if (image::Status cleared = interrupted_.clear(link_.port().device); !cleared) {
        return cleared;
    }
    write.outcome = files::history::kInterrupted;
    // With an empty start time the text reads "did not finish (begun at an unknown time; last cell
    // confirmed: ...)".
    write.message = "did not finish (begun " +
                    (note.started.empty() ? "at an unknown time" : note.started) +
                    "; last cell confirmed: " + DescribeLastConfirmed(note.lastConfirmed) +
                    "); the unit was reset afterwards";
    record(std::move(write));
    return image::Status::Ok();
}

// True means go on. With no note for another port, or after takeOtherNotesForOtherUnits, nothing
// is asked; otherwise every other note is listed, one per line, and only an OK answer proceeds.
bool DeviceCommands::confirmOtherUnit(const char* title) {
    if (otherNotesAnswered_) {
        return true;
    }
    const auto others = interrupted_.others(link_.port().device);
    if (others.empty()) {
        return true;
    }
    std::string text;
    for (const InterruptedWrite& note : others) {
        text += DescribeOtherInterruptedWrite(note) + "\n";
    }
    text += "\nIs the unit on " + Printable(link_.port().describe()) +
            " a different unit? If it is that same unit, on an adapter plugged in again, press "
            "Cancel: nothing is sent. Reset it into its bootstrap, then boot it on this port, "
            "which forgets the note. OK goes on with this unit.";
    return messages_.show(text, seams::MsgStyle::OkCancel, title) == seams::MsgAnswer::Ok;
}

// True refuses the command. A note for this port always refuses, because only Boot can clear it;
// without one, the command is refused only when the user does not confirm that this is another
// unit.
bool DeviceCommands::refuseWhileUnfinished(const char* title) {
    const auto note = standingNote();
    if (!note) {
        return !confirmOtherUnit(title);
    }
    messages_.show(DescribeInterruptedWrite(*note, link_.port().describe()) +
                       " Nothing was sent. Reset the unit into its bootstrap and boot it again.",
                   seams::MsgStyle::Critical, title);
    return true;
}

// Any answer but Cancel counts as yes, whereas confirmOtherUnit goes on only on OK.
bool DeviceCommands::confirm(const WriteIntent& intent) {
    return messages_.show(ConfirmationText(intent), seams::MsgStyle::OkCancel, kWriteTitle) !=
           seams::MsgAnswer::Cancel;
}

// The timing detail starts at line_.now(), so rates and remaining time are measured from here, not
// from when the port opened.
void DeviceCommands::startProgress(ProgressDetail::Unit unit, int total) {
    view_.setProgressMax(total);
    view_.setProgressValue(0);
    progress_.start(unit, total, line_.now());
    view_.setProgressDetail(progress_.at(0, line_.now()));
}

// `done` is a count of finished steps, not an offset: fullWrite passes offset + 1, so cell 0
// confirmed shows 1.
void DeviceCommands::stepProgress(int done) {
    view_.setProgressValue(done);
    view_.setProgressDetail(progress_.at(done, line_.now()));
}

void DeviceCommands::endProgress() {
    view_.setProgressDetail(progress_.finished(line_.now()));
}

// The loader recorded is whatever booted_ knows for this port, which is none while a Boot is under
// way or after one failed.
files::HistoryEntry DeviceCommands::entry(const char* command, const char* reason) {
    return places_.records.entry(link_.port(), command, reason, booted_->find(link_.port().device));
}

void DeviceCommands::record(files::HistoryEntry entry) {
    // A read that cannot be recorded is still a read; a write was refused
    // before it began when its history could not be kept (historyKept).
    places_.records.record(std::move(entry));
}

// An empty reason means the history can be kept. fullWrite calls this with the port already open,
// which is why it closes the link.
bool DeviceCommands::historyKept(const char* title) {
    const std::string why = places_.records.whyNoHistory();
    if (why.empty()) {
        return true;
    }
    link_.close();
    view_.setProgressValue(0);
    messages_.show(why + "\nEvery write is recorded in the history of the unit's commands, and "
                         "this one could not be. Nothing was written.",
                   seams::MsgStyle::Critical, title);
    view_.setStatusText("");
    return false;
}

// The copy is kept first so that the history entry can name its file and hash.
UnitRecords::Copy DeviceCommands::keepCopy(const DeviceImage& bytes, const char* reason,
                                           const char* command) {
    UnitRecords::Copy copy = places_.records.keepCopy(bytes, link_.port());
    recordRead(bytes, copy, reason, command);
    return copy;
}

// The backup is named only when a file was written; otherwise its error goes into the message.
// With neither, as when records have no folder, the entry has no backup.
void DeviceCommands::recordRead(const DeviceImage& bytes, const UnitRecords::Copy& copy,
                                const char* reason, const char* command) {
    auto read = entry(command, reason);
    read.sha256After = files::Sha256Hex(bytes);
    read.outcome = files::history::kDone;
    if (!copy.file.empty()) {
        read.backup = files::NamedFile{copy.file.filename().string(), copy.sha256};
    } else if (!copy.error.empty()) {
        read.message = "no backup: " + copy.error;
    }
    record(read);
}

// Device commands are disabled: after silence or a broken line the unit's state is unknown and it
// must be booted again. `received` is the count of bytes or cells that did arrive before the end.
Outcome DeviceCommands::endWithoutAnswer(const char* title, ExchangeEnd why, int received) {
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(NoAnswerText({title, link_.port(), why, 0, received, kReceiveTimeout}),
                   seams::MsgStyle::Critical, title);
    view_.setStatusText(kNoAnswer);
    return FromEnd(why);
}

Outcome DeviceCommands::endWithExtraBytes(const char* title) {
    // The loader itself is still in step, so Read and Write stay available
    // for another try; what is still on its way (the rest of an answer) is
    // let go by first, so that the next Read starts on a quiet line. A line
    // that never falls quiet is given up after one receive time-out.
    line_.drain(quietAfterBurst_);
    link_.close();
    view_.setProgressValue(0);
    messages_.show(kExtraBytes, seams::MsgStyle::Critical, title);
    view_.setStatusText(kExtraBytesStatus);
    return Outcome::ExtraBytes;
}

Outcome DeviceCommands::endOutOfStep(int offset) {
    // The echoes no longer belong to the bytes sent: the unit may be a byte
    // behind or ahead, so nothing more goes out. It may still be waiting for
    // data, which is what the note of this write says until it is reset.
    link_.close();
    view_.SetDeviceCommandsEnabled(false);
    view_.setProgressValue(0);
    messages_.show(OutOfStepText(offset), seams::MsgStyle::Critical, kWriteTitle);
    view_.setStatusText("Write stopped: extra bytes on the line");
    // Unlike endWithExtraBytes, commands are disabled and nothing is drained: the unit is out of
    // step and may still be waiting for data.
    return Outcome::ExtraBytes;
}

// `failure` is set only when nothing is returned; on success the caller's default outcome stands.
std::optional<DeviceImage> DeviceCommands::receiveImage(const char* title, Outcome& failure) {
    startProgress(ProgressDetail::Unit::Byte, image::kCells);
    const ReadExchange read =
        ReadCells(line_, kQuietAfterRead, [this](int done) { stepProgress(done); });
    switch (read.end) {
    case ExchangeEnd::Done:
        // ReadCells sets quietAfter to at least kQuietAfterRead, or to the longest gap between
        // bytes plus one character time when that is longer: a 4 ms batch gap behind an adapter
        // gives more than 4 ms, not 5 ms flat.
        quietAfterBurst_ = read.quietAfter;
        return read.bytes;
    case ExchangeEnd::ExtraBytes:
        quietAfterBurst_ = read.quietAfter;
        failure = endWithExtraBytes(title);
        return std::nullopt;
    // The remaining ends are the missing-byte ones, Silent or LineFailed.
    default:
        failure = endWithoutAnswer(title, read.end, read.received);
        return std::nullopt;
    }
}

bool DeviceCommands::noteWrite(const char* title) {
    // Noted before anything that programs goes out, so that a write cut
    // short at any point, the program killed included, leaves its note.
    const image::Status noted = interrupted_.begin(link_.port().device);
    if (noted) {
        return true;
    }
    link_.close();
    view_.setProgressValue(0);
    messages_.show(noted.reason() + "\nA write is noted before it starts, so that one cut short "
                                    "is never followed by bytes the unit would program. Nothing "
                                    "was sent.",
                   seams::MsgStyle::Critical, title);
    view_.setStatusText("");
    return false;
}

// A failure here is only reported: the write itself stays Done, and the note left behind makes the
// next command refuse this unit as unfinished.
void DeviceCommands::forgetWrite(const char* title) {
    if (const image::Status forgotten = interrupted_.finished(); !forgotten) {
        messages_.show(forgotten.reason() +
                           "\nThe write itself finished. Until that note is gone, the "
                           "unit counts as half-written; remove the file by hand.",
                       seams::MsgStyle::Critical, title);
    }
}

Outcome DeviceCommands::Boot(Loader loader) {
    if (const auto note = standingNote()) {
        const std::string question =
            DescribeInterruptedWrite(*note, link_.port().describe()) +
            "\n\nReset the unit into its bootstrap first: power it off, then on in bootstrap "
            "mode. Press OK once it has been reset; Cancel sends nothing.";
        if (messages_.show(question, seams::MsgStyle::OkCancel, kBootTitle) ==
            seams::MsgAnswer::Cancel) {
            return Outcome::Cancelled;
        }
        // The reset is counted before the port opens, so a port that then fails to open still
        // leaves the note gone and the interruption recorded.
        if (const image::Status reset = countAsReset(*note); !reset) {
            messages_.show(reset.reason() + "\nNothing was sent.", seams::MsgStyle::Critical,
                           kBootTitle);
            return Outcome::Unfinished;
        }
    } else if (!confirmOtherUnit(kBootTitle)) {
        return Outcome::Unfinished;
    }
    if (!openPort(kBootTitle)) {
        view_.setStatusText("");
        view_.SetDeviceCommandsEnabled(false);
        return Outcome::PortFailed;
    }
    // Whatever ran on the unit before, it is not known once the upload
    // starts; only the ready byte says which loader runs.
    booted_->remember(link_.port().device, std::nullopt);
    // The chosen table is sent whole; the ready byte alone decides whether the Boot succeeded.
    const auto& table = loader == Loader::Fast ? FastLoaderImage : BootLoaderImage;
    view_.setProgressMax(static_cast<int>(table.size()));
    view_.setStatusText("Booting...");
    // The progress value is set before each byte goes out, counting from 1 up to the table's size.
    SendLoader(line_, table, [this](int sending) { view_.setProgressValue(sending); });
    view_.setProgressValue(0);
    view_.setStatusText("Waiting for answer...");
    const BootExchange answer = AwaitReady(line_);
    // The port closes right after the first answer byte, ready or not; every command opens it
    // again for itself.
    link_.close();
    // The loader is given explicitly because booted_ was just set to none and would record
    // nothing.
    auto boot =
        places_.records.entry(link_.port(), files::history::kBoot, files::history::kBoot, loader);
    if (answer.end != ExchangeEnd::Done) {
        view_.setStatusText("");
        messages_.show(
            NoAnswerText({kBootTitle, link_.port(), answer.end, answer.answer, 0, kReceiveTimeout}),
            seams::MsgStyle::Critical, kNoTitle);
        view_.SetDeviceCommandsEnabled(false);
        boot.outcome = HistoryOutcome(FromEnd(answer.end));
        record(boot);
        return FromEnd(answer.end);
    }
    // Remembered only on the ready byte; a failed Boot leaves none, and bootedLoader then answers
    // Standard.
    booted_->remember(link_.port().device, loader);
    boot.outcome = files::history::kDone;
    record(boot);
    messages_.show("MCU is ready", seams::MsgStyle::Information, kNoTitle);
    view_.setStatusText("MCU ready");
    view_.SetDeviceCommandsEnabled(true);
    return Outcome::Done;
}

ReadResult DeviceCommands::Read(ReadRequest request) {
    if (refuseWhileUnfinished(kReadTitle)) {
        return {Outcome::Unfinished, std::nullopt, {}};
    }
    view_.setStatusText("Reading...");
    if (!openPort(kReadTitle)) {
        view_.setStatusText("");
        return {Outcome::PortFailed, std::nullopt, {}};
    }
    ReadResult result;
    const auto received = receiveImage(kReadTitle, result.outcome);
    if (!received) {
        // A failed read is recorded with its outcome but has no hash or backup, since nothing of
        // it is kept.
        auto failed = entry(files::history::kRead, request.reason);
        failed.outcome = HistoryOutcome(result.outcome);
        record(failed);
        return result;
    }
    result.bytes = received;
    std::optional<std::string> refused;
    // Without a working image (torvenctl) the bytes are returned in the result only.
    if (places_.workImage != nullptr) {
        try {
            // Exactly the unit's 256 bytes: nothing an editor once appended
            // stays behind them for a later Save As.
            places_.workImage->replace(*received);
            view_.ShowImage();
        } catch (const image::FileError& error) {
            refused = error.what();
        }
    }
    // The port closes only after the working image took the bytes, so the link is not closed
    // before the image has been replaced.
    link_.close();
    view_.setProgressValue(0);
    // A complete answer is kept even when the working file refused it.
    if (request.keepCopy) {
        result.copy = keepCopy(*received, request.reason, files::history::kRead);
    }
    // Pruning runs after the new copy is kept, so the copy just made counts among what pruning
    // sees.
    places_.records.prune();
    // ImageRefused still returns the bytes read and their backup in the result.
    if (refused) {
        messages_.show(*refused, seams::MsgStyle::Critical, kReadTitle);
        view_.setStatusText("");
        result.outcome = Outcome::ImageRefused;
        return result;
    }
    std::string finished = "Reading is finished";
    if (!result.copy.file.empty()) {
        finished += "\nA copy is kept in " + Printable(result.copy.file.string()) + ".";
    }
    messages_.show(finished, seams::MsgStyle::Information, kReadTitle);
    // A backup that could not be kept is shown after the finished message and does not change the
    // outcome.
    if (!result.copy.error.empty()) {
        messages_.show("The read is complete, but its backup could not be kept.\n" +
                           result.copy.error,
                       seams::MsgStyle::Critical, kReadTitle);
    }
    view_.setStatusText("");
    endProgress();
    return result;
}

WriteResult DeviceCommands::Write(const DeviceImage& bytes, std::optional<files::NamedFile> from,
                                  const char* reason) {
    if (refuseWhileUnfinished(kWriteTitle)) {
        return {Outcome::Unfinished, {}};
    }
    // Asks about all image::kCells cells, since the full Write sends every cell.
    if (!confirm({link_.port(), static_cast<int>(image::kCells), false, {}, false})) {
        return {Outcome::Cancelled, {}};
    }
    view_.setStatusText("Writing...");
    if (!openPort(kWriteTitle)) {
        view_.setStatusText("");
        return {Outcome::PortFailed, {}};
    }
    WritePlan plan;
    plan.writtenFrom = std::move(from);
    plan.reason = reason;
    std::vector<int> bad;
    // Without a read first there is no hash of the unit's content before the write and no backup
    // named in the report.
    const Outcome outcome = fullWrite(bytes, bad, plan, nullptr);
    // Bad offsets are returned only for a write that ran to the end; on any other end the list is
    // empty.
    return {outcome, outcome == Outcome::Done ? bad : std::vector<int>{}};
}

Outcome DeviceCommands::fullWrite(const DeviceImage& bytes, std::vector<int>& bad,
                                  const WritePlan& plan, const ReadThenWriteResult* readFirst) {
    // The history is checked first, so when it cannot be kept no note is begun; either failure
    // closes the port and sends nothing.
    if (!historyKept(kWriteTitle) || !noteWrite(kWriteTitle)) {
        return Outcome::NotRecorded;
    }
    auto write = entry(files::history::kWrite, plan.reason);
    write.loader = files::history::kStandardLoader; // its "W" is the standard loader's
    write.writtenFrom = plan.writtenFrom;
    if (readFirst != nullptr && readFirst->before) {
        write.sha256Before = files::Sha256Hex(*readFirst->before);
    }
    startProgress(ProgressDetail::Unit::Cell, static_cast<int>(image::kCells));
    // Each echo first moves the note's last confirmed cell, then the progress, so a write killed
    // now leaves the cell it reached.
    const WriteExchange exchange = WriteCells(line_, bytes, [this](int offset) {
        interrupted_.confirmed(offset);
        stepProgress(offset + 1);
    });
    // `written` lists cells 0 to confirmed - 1, bad ones included: three echoes give 0, 1 and 2.
    for (int offset = 0; offset < exchange.confirmed; ++offset) {
        write.written.push_back(offset);
    }
    Outcome outcome = Outcome::Done;
    if (exchange.end == ExchangeEnd::ExtraBytes) {
        outcome = endOutOfStep(exchange.confirmed);
    } else if (exchange.end != ExchangeEnd::Done) {
        outcome = endWithoutAnswer(kWriteTitle, exchange.end, exchange.confirmed);
    }
    // On any early end the note stays, so Read and Write refuse this port until the unit is reset
    // and booted again.
    if (outcome != Outcome::Done) {
        write.outcome = HistoryOutcome(outcome);
        record(write);
        return outcome;
    }
    // Closed before the note goes and before the report, so the line is free when the user reads
    // the result.
    link_.close();
    // Every echo is in and the line has fallen quiet: the unit is back in its
    // command loop, so the note goes before the report is shown.
    forgetWrite(kWriteTitle);
    bad = exchange.badOffsets;
    write.failed = bad;
    // The hash after is of the echoes, the bytes the unit sent back, not of the bytes that were
    // sent.
    write.sha256After = files::Sha256Hex(exchange.echoes);
    write.outcome = files::history::kDone;
    record(write);
    WriteOutcome report;
    report.badOffsets = bad;
    if (readFirst != nullptr) {
        report.backupBefore = readFirst->copyBefore.file;
    }
    messages_.show(WriteReportText(report), seams::MsgStyle::Ok, kNoTitle);
    view_.setStatusText("");
    endProgress();
    return Outcome::Done;
}

} // namespace device
