/*
 * Runs one command-line call. It first refuses writes that cannot be confirmed, then loads every
 * input image that no earlier read step produces, then runs the steps in order until one fails.
 * Each step's handler works through the shared device commands, and fromOutcome turns device
 * outcomes into exit statuses. Two flags carry across steps: backupFailed_ marks a backup that
 * could not be kept and fails the call after that step. differs_ records whether the step just run
 * was a diff that found changes; inputs_ holds the loaded images, keyed by step index.
 */
#include "cli/Session.h"

#include "cli/Compare.h"
#include "cli/HeldSignals.h"
#include "cli/HistoryCommands.h"
#include "cli/ImageArgument.h"
#include "cli/PortReport.h"
#include "device/PortProblem.h"
#include "files/HistoryStore.h"
#include "files/ImageFiles.h"
#include "files/ReadBackup.h"
#include "files/Sha256.h"
#include "image/Cells.h"
#include "image/FileError.h"
#include "image/HexText.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace cli {

namespace {
// Only these steps take an image file; restore takes a history entry id instead.
bool TakesInput(Verb verb) {
    return verb == Verb::Write || verb == Verb::Verify || verb == Verb::Diff;
}

// The steps outside this set skip the check for a standing unfinished-write note, so they still
// run while such a note stands.
bool TalksToTheUnit(Verb verb) {
    return verb != Verb::ResetDone && verb != Verb::Ports && verb != Verb::History &&
           verb != Verb::Show;
}

// Singular only for exactly one, so 0 gives "0 bytes".
std::string CountOfBytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string CountOfCells(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " cell" : " cells");
}

// Cells by their device address, as the hex dump shows them: "0405 04FF".
std::string AddressList(const std::vector<int>& offsets) {
    // Spaces go only between addresses, so an empty list gives an empty string.
    std::string list;
    for (int offset : offsets) {
        list += (list.empty() ? "" : " ") + image::CellAddress(offset);
    }
    return list;
}
} // namespace

// places.backupFolder is read by commands_ before backupFolder_ moves it out; this works only
// because commands_ is declared before backupFolder_ in the class. commands_ gets notes_ rather
// than the raw notes, so signals are held once a write is noted as begun.
Session::Session(const Arguments& arguments, device::SerialLink& link, device::Clock& clock,
                 Terminal terminal, SessionPlaces places, std::string program)
    : arguments_(arguments), link_(link), interrupted_(places.interrupted),
      notes_(places.interrupted), portList_(places.portList), booted_(places.booted),
      portLinks_(std::move(places.portLinks)),
      console_(terminal.out, terminal.err, terminal.errIsTerminal), view_(console_),
      messages_(console_, program, {terminal.in, terminal.inIsTerminal, arguments.yes}),
      commands_(link, clock, notes_, view_, messages_,
                device::CommandPlaces{nullptr, device::UnitRecords(places.backupFolder,
                                                                   files::history::kTorvenctl,
                                                                   &places.portList)}),
      backupFolder_(std::move(places.backupFolder)), program_(std::move(program)),
      interactive_(terminal.inIsTerminal) {
    // Boots go into the shared booted_ record, the same one resetDone clears for a port.
    commands_.rememberBootsIn(booted_);
    if (arguments.differentUnit) {
        commands_.takeOtherNotesForOtherUnits();
    }
}

ExitStatus Session::run() {
    const auto& steps = arguments_.steps;
    // A write or restore anywhere among the steps needs --yes or a terminal for its question, so
    // the call is refused before anything is loaded or sent.
    const bool writes = std::any_of(steps.begin(), steps.end(), [](const Step& step) {
        return step.verb == Verb::Write || step.verb == Verb::Restore;
    });
    if (writes && !arguments_.yes && !interactive_) {
        messages_.error("write asks \"Are you sure?\" and standard input is not a terminal; "
                        "give --yes to write from a script");
        return ExitStatus::BadUsage;
    }
    // Input files are checked before anything goes to the device, except one
    // that an earlier read of this call is to produce.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (!TakesInput(steps[index].verb)) {
            continue;
        }
        // The match is on the path exactly as given, so the same file spelled another way is
        // loaded now, before the read that would change it.
        const bool producedEarlier =
            std::any_of(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(index),
                        [&](const Step& earlier) {
                            return earlier.verb == Verb::Read && earlier.file == steps[index].file;
                        });
        if (!producedEarlier) {
            messages_.setStep(VerbName(steps[index].verb));
            // inputs_[index] creates the entry before loading. A failure ends the call before any
            // step runs.
            if (const auto status = loadInput(index, inputs_[index]); status != ExitStatus::Ok) {
                return status;
            }
        }
    }
    ExitStatus status = ExitStatus::Ok;
    // The loop stops at the first status that is not Ok, and no later step runs.
    for (std::size_t index = 0; index < steps.size() && status == ExitStatus::Ok; ++index) {
        messages_.setStep(VerbName(steps[index].verb));
        // Cleared for each step, so only the last step run decides Differ: after a diff followed
        // by a write, the write clears it and the call ends Ok.
        differs_ = false;
        status = runStep(index);
        // std::exchange tests and resets the flag together. A backup failure turns an otherwise
        // good step into BadUsage and ends the loop.
        if (status == ExitStatus::Ok && std::exchange(backupFailed_, false)) {
            status = ExitStatus::BadUsage;
        }
        // A signal that arrived while held is seen here once the step is over, and the remaining
        // steps are skipped.
        if (HeldSignals::held() != 0) {
            messages_.error("stopped by a signal once the write had ended");
            break;
        }
    }
    messages_.setStep("");
    // Differences end no call (a write may follow the diff that shows it),
    // but a call that a diff ends answers as diff and cmp do.
    if (status == ExitStatus::Ok && differs_) {
        return ExitStatus::Differ;
    }
    return status;
}

// Any FileError, including a raw file of the wrong length, is reported and counts as bad usage.
ExitStatus Session::loadInput(std::size_t index, Bytes& bytes) {
    try {
        bytes = LoadImageArgument(arguments_.steps[index].file);
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    return ExitStatus::Ok;
}

ExitStatus Session::runStep(std::size_t index) {
    const Step& step = arguments_.steps[index];
    // Inputs that run skipped, because an earlier read produces them, are loaded here after that
    // read has run.
    if (TakesInput(step.verb) && inputs_.find(index) == inputs_.end()) {
        if (const auto status = loadInput(index, inputs_[index]); status != ExitStatus::Ok) {
            return status;
        }
    }
    // The note is checked before every step that uses the unit, not once per call.
    if (TalksToTheUnit(step.verb)) {
        if (const auto status = refuseWhileUnfinished(); status != ExitStatus::Ok) {
            return status;
        }
    }
    switch (step.verb) {
    case Verb::ResetDone:
        return resetDone();
    case Verb::Ports:
        return listPorts();
    case Verb::Boot:
        return boot();
    case Verb::Read:
        return readInto(step.file);
    case Verb::Write:
        return write(inputs_[index], step.file, files::history::kWrite);
    case Verb::Verify:
        return verify(inputs_[index], step.file);
    case Verb::Diff:
        return diff(inputs_[index]);
    case Verb::History:
        return HistoryCommands(arguments_, backupFolder_, console_, messages_).history();
    case Verb::Show:
        return HistoryCommands(arguments_, backupFolder_, console_, messages_).show(step.entry);
    case Verb::Restore:
        return restore(step.entry);
    }
    // Reached only for a verb value outside the listed enumerators.
    return ExitStatus::BadUsage;
}

// Five answer-line faults become NoAnswer; port and file faults become BadUsage.
ExitStatus Session::fromOutcome(device::Outcome outcome) {
    switch (outcome) {
    case device::Outcome::Done:
        return ExitStatus::Ok;
    case device::Outcome::Silent:
    case device::Outcome::WrongAnswer:
    case device::Outcome::LineFailed:
    case device::Outcome::ExtraBytes:
    case device::Outcome::Garbled:
        return ExitStatus::NoAnswer;
    case device::Outcome::Cancelled:
        return ExitStatus::Cancelled;
    case device::Outcome::Unfinished:
        return ExitStatus::Unfinished;
    case device::Outcome::PortFailed:
    case device::Outcome::NotRecorded:
    case device::Outcome::NotKept:
    case device::Outcome::ImageRefused:
        // The command has said why; what is wrong is the port or a file.
        return ExitStatus::BadUsage;
    }
    return ExitStatus::BadUsage;
}

// The message names the note, the port and the exact command to run, for example "torvenctl --port
// /dev/ttyUSB0 reset-done" for the default program name.
ExitStatus Session::refuseWhileUnfinished() {
    const auto note = commands_.standingNote();
    if (!note) {
        return ExitStatus::Ok;
    }
    messages_.error(DescribeInterruptedWrite(*note, link_.port().describe()) +
                    "\nNothing was sent. Reset the unit into its bootstrap (power it off, then on "
                    "in bootstrap mode), then run\n  " +
                    program_ + " --port " + link_.port().device +
                    " reset-done\nand boot it again.");
    return ExitStatus::Unfinished;
}

ExitStatus Session::listPorts() {
    const auto ports = portList_.ports();
    // An empty list still ends the step with Ok.
    if (ports.empty()) {
        console_.out() << "no serial ports found\n" << std::flush;
    }
    // One block a port, set apart by a blank line.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // A blank line comes before every block after the first. Links are looked up for each port
        // in portLinks_.
        console_.out() << (i == 0 ? "" : "\n")
                       << PortReport(ports[i], device::LinksTo(portLinks_, ports[i].device));
    }
    console_.out() << std::flush;
    return ExitStatus::Ok;
}

ExitStatus Session::resetDone() {
    const std::string& device = link_.port().device;
    // A program that has the port open may be writing to it now: its note
    // is of a write under way, which only its end may remove.
    if (link_.inUseElsewhere()) {
        messages_.error("Cannot count the unit on " + device + " as reset: " + device::kPortBusy);
        return ExitStatus::BadUsage;
    }
    // With a note, countAsReset must succeed first, or nothing changes, not even the booted
    // loader. Without one, only the booted loader is forgotten.
    const auto note = interrupted_.find(device);
    if (note) {
        if (const image::Status reset = commands_.countAsReset(*note); !reset) {
            messages_.error(reset.reason());
            return ExitStatus::BadUsage;
        }
    }
    // Reset into its bootstrap, the unit runs no loader at all.
    booted_.remember(device, std::nullopt);
    if (!note) {
        console_.out() << "No unfinished write is noted for " << device << ".\n" << std::flush;
        return ExitStatus::Ok;
    }
    console_.out() << "The unit on " << device
                   << " counts as reset: commands on the port are allowed again. Boot it first.\n"
                   << std::flush;
    return ExitStatus::Ok;
}

ExitStatus Session::boot() {
    // --fast picks the fast loader; otherwise the standard one.
    return fromOutcome(
        commands_.Boot(arguments_.fast ? device::Loader::Fast : device::Loader::Standard));
}

// result.bytes is dereferenced only after a Done outcome, the only one fromOutcome maps to Ok.
ExitStatus Session::readDevice(Bytes& bytes, const char* reason, bool keep) {
    // The command keeps the backup and says where, or why it could not.
    const auto result = commands_.Read({reason, keep});
    if (const auto status = fromOutcome(result.outcome); status != ExitStatus::Ok) {
        return status;
    }
    bytes.assign(result.bytes->begin(), result.bytes->end());
    if (!result.copy.error.empty()) {
        // Said already; the step goes on, and the call fails at its end.
        backupFailed_ = true;
    }
    return ExitStatus::Ok;
}

ExitStatus Session::readSteady(Bytes& bytes, const char* reason, const std::string& consequence) {
    if (const auto status = readDevice(bytes, reason); status != ExitStatus::Ok) {
        return status;
    }
    // Without --twice a single read is enough. With it, the second read goes to the history under
    // its own reason.
    if (!arguments_.twice) {
        return ExitStatus::Ok;
    }
    Bytes again;
    if (const auto status = readDevice(again, files::history::kReadTwice);
        status != ExitStatus::Ok) {
        return status;
    }
    // Any cell that differs between the two reads refuses the whole read. consequence says what
    // was not done, for example "out.bin was not written".
    const auto unstable = image::DifferingCells(bytes, again);
    if (unstable.empty()) {
        return ExitStatus::Ok;
    }
    messages_.error(CountOfBytes(unstable.size()) + " unstable: they differ between two reads\n" +
                    DifferenceLines(unstable, bytes, "first read", again, "second read") +
                    consequence);
    return ExitStatus::BadBytes;
}

ExitStatus Session::readInto(const std::filesystem::path& file) {
    Bytes bytes;
    // A backup folder that cannot be used must not cost the file the user
    // asked for: the read goes on, and the call fails at its end.
    if (const auto status =
            readSteady(bytes, files::history::kRead, file.string() + " was not written");
        status != ExitStatus::Ok) {
        return status;
    }
    ExitStatus status = ExitStatus::Ok;
    try {
        files::SaveImageFile(file, bytes);
        console_.out() << "Saved " << file.string() << '\n' << std::flush;
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        status = ExitStatus::BadUsage;
    }
    return status;
}

ExitStatus Session::verify(const Bytes& file, const std::filesystem::path& name) {
    Bytes device;
    if (const auto status = readSteady(device, files::history::kVerify,
                                       "nothing was compared with " + name.string());
        status != ExitStatus::Ok) {
        return status;
    }
    // The differing lines go to standard output; only the count is reported as an error.
    const auto offsets = image::DifferingCells(device, file);
    if (offsets.empty()) {
        console_.out() << "The device matches " << name.string() << '\n' << std::flush;
        return ExitStatus::Ok;
    }
    console_.out() << DifferenceLines(offsets, device, "device", file, "file") << std::flush;
    messages_.error(CountOfBytes(offsets.size()) + " of the device " +
                    (offsets.size() == 1 ? "differs" : "differ") + " from " + name.string());
    return ExitStatus::BadBytes;
}

ExitStatus Session::diff(const Bytes& file) {
    Bytes device;
    if (const auto status = readDevice(device, files::history::kDiff); status != ExitStatus::Ok) {
        // A diff's 1 says the images differ; trouble is 2.
        return status == ExitStatus::NoAnswer ? ExitStatus::BadUsage : status;
    }
    // Unlike verify, a diff prints the change map even when nothing differs and still returns Ok.
    // The difference reaches the exit status only through differs_ at the end of run.
    const auto offsets = image::DifferingCells(device, file);
    console_.out() << ChangeMap(device, file) << "A write would change "
                   << CountOfBytes(offsets.size()) << " of 256.\n"
                   << std::flush;
    differs_ = !offsets.empty();
    return ExitStatus::Ok;
}

ExitStatus Session::restore(const std::string& id) {
    // An entry's image is its backup, checked against what the history
    // recorded of it; it goes back to the unit as any write does, with its
    // question, its own backup first and its checks.
    Bytes image;
    std::string name;
    try {
        // ReadHistory and EntryImage may throw FileError, which is reported as bad usage. A
        // missing entry is a null result, not an exception.
        const files::HistoryLog log = files::ReadHistory(backupFolder_);
        const files::HistoryEntry* entry = files::FindHistoryEntry(log, id);
        if (entry == nullptr) {
            messages_.error("no entry " + id + " in the history; " + program_ +
                            " history lists them");
            return ExitStatus::BadUsage;
        }
        image = files::EntryImage(backupFolder_, *entry);
        // The write is named after the entry's backup file when it has one, else after the id.
        name = entry->backup ? entry->backup->name : id;
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    return write(image, name, files::history::kRestore);
}

ExitStatus Session::write(const Bytes& file, const std::filesystem::path& name,
                          const char* reason) {
    const device::DeviceImage image = device::ToDeviceImage(file);
    // The unit is read first, in every case: what it holds is kept before a
    // byte of it changes (without that backup nothing is written), and with
    // the fast loader it is what decides which cells to write. The fast
    // loader's frames when asked for, or when this port's last Boot started
    // it (it has no "W"); the standard Write otherwise.
    device::WritePlan plan;
    plan.loader = arguments_.fast || commands_.bootedLoader() == device::Loader::Fast
                      ? device::Loader::Fast
                      : device::Loader::Standard;
    plan.everyCell = arguments_.everyCell;
    plan.keepCopy = !arguments_.noBackup;
    plan.reason = reason;
    // The source is recorded by its name and the SHA-256 of the bytes being written.
    plan.writtenFrom = files::NamedFile{name.string(), files::Sha256Hex(file)};
    device::ReadThenWriteResult result;
    {
        // Signals are held for the whole read-then-write and released at the end of the block, so
        // run can see afterwards whether one arrived.
        const HeldSignals held;
        result = commands_.ReadThenWrite(image, plan);
    }
    // As with reads, a backup that could not be kept lets the write stand; the call fails at the
    // step's end.
    if (!result.copyAfter.error.empty()) {
        backupFailed_ = true;
    }
    // These two outcomes get their message here before being mapped to a status.
    if (result.outcome == device::Outcome::Cancelled) {
        messages_.error("cancelled; nothing was written");
    }
    if (result.outcome == device::Outcome::NotKept) {
        messages_.error("nothing was written; --no-backup writes without a backup");
    }
    if (const auto status = fromOutcome(result.outcome); status != ExitStatus::Ok) {
        return status;
    }
    // Only the fast loader reports which cells it wrote; an empty list means no cell was written.
    if (result.fast) {
        if (result.written.empty()) {
            console_.out() << "Nothing to change: the unit already holds every byte; no cell "
                              "was written.\n";
        } else {
            console_.out() << CountOfCells(result.written.size())
                           << " written: " << AddressList(result.written) << '\n';
        }
        console_.out() << std::flush;
    }
    if (result.badOffsets.empty()) {
        return ExitStatus::Ok;
    }
    // Cells that changed without being written are reported on their own, so they are taken out of
    // the not-programmed list. This assumes both lists are sorted ascending: bad {3,5,9} less
    // changedUnwritten {5} gives {3,9}.
    std::vector<int> notProgrammed;
    std::set_difference(result.badOffsets.begin(), result.badOffsets.end(),
                        result.changedUnwritten.begin(), result.changedUnwritten.end(),
                        std::back_inserter(notProgrammed));
    if (!notProgrammed.empty()) {
        messages_.error(CountOfBytes(notProgrammed.size()) +
                        " did not program: " + AddressList(notProgrammed));
    }
    // Unlike AddressList, each address here carries a $ prefix.
    for (int offset : result.changedUnwritten) {
        messages_.error("cell $" + image::CellAddress(offset) +
                        " changed although it was not written");
    }
    // Any bad cell, of either kind, makes the step BadBytes.
    return ExitStatus::BadBytes;
}

} // namespace cli
