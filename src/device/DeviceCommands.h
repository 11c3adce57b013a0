#pragma once

// The commands a user runs on a unit, once for the window and torvenctl:
// each asks what it must, keeps the note of a write under way, shows its
// status and progress, keeps a backup of every content it reads and a
// history entry of every command that reached the unit, and says how it
// ended. The bytes on the line are the exchanges' (Exchanges.h,
// FramedCells.h); what the user reads is CommandTexts'.
#include "device/BootedLoaders.h"
#include "device/Clock.h"
#include "device/CommandTexts.h"
#include "device/DeviceImage.h"
#include "device/Exchanges.h"
#include "device/InterruptedWrites.h"
#include "device/LoaderLine.h"
#include "device/ProgressDetail.h"
#include "device/SerialLink.h"
#include "device/UnitRecords.h"
#include "seams/CommandView.h"
#include "seams/MessageBox.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace image {
class WorkImage;
}

namespace device {

// After Read's 256th byte the line must stay quiet at least this long. The
// loader sends its bytes back to back, so a byte more (noise on the line, or
// the tail of an earlier transfer still under way) follows within a character
// time; about five leave room for a driver that hands bytes over in small
// batches. Whole milliseconds, as the serial class's waits are.
inline constexpr std::chrono::microseconds kQuietAfterRead = std::chrono::milliseconds(5);

inline constexpr const char* kWriteTitle = "Write";

// How a device command ended; the tools built on these commands branch on it.
enum class Outcome {
    Done,         // the exchange completed (a Write may still report bad cells)
    Cancelled,    // the user said Cancel; nothing more was sent
    Silent,       // no byte came within the time-out
    WrongAnswer,  // Boot's first byte was not the ready byte
    LineFailed,   // the line broke (hang-up, adapter unplugged)
    ExtraBytes,   // more bytes came than the unit sends; a Read kept nothing,
                  // a Write stopped sending at once
    Garbled,      // a fast write's answer was not the one for its cell: it stopped
    PortFailed,   // the port could not be opened; nothing was sent
    Unfinished,   // an earlier Write on this port did not finish; nothing was sent
    NotRecorded,  // a write could not note itself, or its history: nothing was written
    NotKept,      // the unit's content could not be kept before a write; nothing was written
    ImageRefused, // the bytes read could not be kept as the working image
};

// Silence, a wrong answer or a dead line: the user hears "MCU not respond".
bool IsNoAnswer(Outcome outcome);
// The outcome as the history spells it.
const char* HistoryOutcome(Outcome outcome);

// What the commands work with besides the line and the user's view.
struct CommandPlaces {
    // The window's working image: a Read's bytes become it. None for
    // torvenctl, which takes them from the result.
    image::WorkImage* workImage = nullptr;
    // Backups and history; keeping nothing unless given a folder.
    UnitRecords records;
};

struct ReadRequest {
    const char* reason = files::history::kRead; // for the history
    bool keepCopy = true;                       // keep a backup of what was read
};

struct ReadResult {
    Outcome outcome = Outcome::Done;
    std::optional<DeviceImage> bytes; // the device's 256 bytes, when complete
    UnitRecords::Copy copy;           // the backup, or why it could not be kept
};

struct WriteResult {
    Outcome outcome = Outcome::Done;
    std::vector<int> badOffsets; // read-back differed, ascending
};

// How a write that reads the unit first reaches its cells, and what it says
// of itself in the history.
struct WritePlan {
    Loader loader = Loader::Standard; // Fast: framed cells, after the identification
    bool everyCell = false;           // Fast: all 256 cells, not only those that differ
    bool keepCopy = true;             // keep what the unit held before (else none is kept)
    const char* reason = files::history::kWrite;
    std::optional<files::NamedFile> writtenFrom =
        std::nullopt; // the image file the bytes come from
};

// A write that read the unit first: the full Write's exchange, or the fast
// loader's framed cells.
struct ReadThenWriteResult {
    Outcome outcome = Outcome::Done;
    bool fast = false;           // the fast loader took framed cells
    std::vector<int> badOffsets; // differing from the image at the end, ascending
    std::vector<int> written;    // the cells the fast loader was sent, ascending
    std::vector<int> confirmed;  // of those, the ones whose framed answer came back
    // Cells that differ from the image at the end although they were not
    // written (they held the image's value before): ascending.
    std::vector<int> changedUnwritten;
    // The unit's 256 bytes before the write and after it, as read, and the
    // backups they were kept in.
    std::optional<DeviceImage> before;
    std::optional<DeviceImage> after;
    UnitRecords::Copy copyBefore;
    UnitRecords::Copy copyAfter;
};

// Boot, Read and Write, each in the order the user sees it: status text,
// progress, port opened and closed, message boxes and command state.
class DeviceCommands {
public:
    DeviceCommands(SerialLink& link, Clock& clock, InterruptedWrites& interrupted,
                   seams::CommandView& view, seams::MessageBox& messages,
                   CommandPlaces places = {});

    // Uploads the loader and judges its first answer byte. After a Write
    // that did not finish, asks first whether the unit has been reset.
    Outcome Boot(Loader loader = Loader::Standard);
    // Fetches the 256 EEPROM bytes and keeps them (as the working image, as a
    // backup) before the port closes; nothing of an incomplete or overlong
    // answer is kept.
    ReadResult Read(ReadRequest request = {});
    // Asks "Are you sure?", then programs the bytes in lock-step with the
    // device's read-back and reports the offsets that differ.
    WriteResult Write(const DeviceImage& bytes, std::optional<files::NamedFile> from = {},
                      const char* reason = files::history::kWrite);
    // Reads the unit and keeps what it holds, asks "Are you sure?" naming
    // what will be written, then writes: with the fast loader only the cells
    // that differ (or all, when asked), in frames, then reads all 256 back
    // and reports every cell that differs; with the standard loader the full
    // Write's exchange.
    ReadThenWriteResult ReadThenWrite(const DeviceImage& bytes, WritePlan plan);

    // The note of an unfinished write that stands for the selected port, if
    // any: none while another program has the port open, whose own write
    // under way the note may be (the port's lock then says busy).
    std::optional<InterruptedWrite> standingNote();
    // The user has reset the unit on the selected port: the note of its
    // unfinished write goes, and the history records that write as
    // interrupted. Fails, with the reason, when the note cannot be removed.
    image::Status countAsReset(const InterruptedWrite& note);

    // The one way a byte is received: the oldest waiting byte, or why none
    // came (kPollLimit empty polls, or a line that failed).
    Received ReceiveByte();

    // The loader the last successful Boot on the selected port started, as
    // far as is known: a write must reach the unit the way it takes.
    Loader bootedLoader();
    // Where Boot remembers that; by default for this object's life only.
    void rememberBootsIn(BootedLoaders& store) { booted_ = &store; }
    // The user has said already that notes of unfinished writes on other
    // ports are of other units: nothing asks about them.
    void takeOtherNotesForOtherUnits() { otherNotesAnswered_ = true; }

private:
    bool openPort(const char* title);
    // "R" and the 256 bytes with progress; nothing when the answer was
    // missing or overlong, the command then ended and `failure` says how.
    std::optional<DeviceImage> receiveImage(const char* title, Outcome& failure);
    // The write's note, before its first byte that programs; false when it
    // cannot be kept, the command then ended.
    bool noteWrite(const char* title);
    void forgetWrite(const char* title);
    // The full Write once confirmed: port, note, exchange, report.
    Outcome fullWrite(const DeviceImage& bytes, std::vector<int>& bad, const WritePlan& plan,
                      const ReadThenWriteResult* readFirst);
    // The fast loader's part of ReadThenWrite, once confirmed.
    void writeCells(const DeviceImage& bytes, const WritePlan& plan, ReadThenWriteResult& result);
    bool refuseWhileUnfinished(const char* title);
    // While a note stands for another port, this unit may be that one on an
    // adapter plugged in again: the user says whether it is another unit.
    // False when not, and nothing is to be sent.
    bool confirmOtherUnit(const char* title);
    bool confirm(const WriteIntent& intent);
    Outcome endWithoutAnswer(const char* title, ExchangeEnd why, int received);
    Outcome endWithExtraBytes(const char* title);
    Outcome endOutOfStep(int offset);
    Outcome endGarbled(const ReadThenWriteResult& result, int offset);
    // A write cannot start without its history: says so, nothing is sent.
    bool historyKept(const char* title);
    void startProgress(ProgressDetail::Unit unit, int total);
    void stepProgress(int done);
    void endProgress();
    // The history entry of a command on the selected port, to be filled in.
    files::HistoryEntry entry(const char* command, const char* reason);
    void record(files::HistoryEntry entry);
    // Keeps a backup of what was read and records the read in the history.
    UnitRecords::Copy keepCopy(const DeviceImage& bytes, const char* reason, const char* command);
    void recordRead(const DeviceImage& bytes, const UnitRecords::Copy& copy, const char* reason,
                    const char* command);

    SerialLink& link_;
    LoaderLine line_;
    InterruptedWrites& interrupted_;
    seams::CommandView& view_;
    seams::MessageBox& messages_;
    CommandPlaces places_;
    BootedLoadersInMemory ownBooted_;
    BootedLoaders* booted_ = &ownBooted_;
    bool otherNotesAnswered_ = false;
    ProgressDetail progress_;
    // How long the line must stay quiet after a burst of the unit's bytes
    // before a byte more would have shown: at least kQuietAfterRead, longer
    // behind an adapter that hands bytes over in batches.
    std::chrono::microseconds quietAfterBurst_ = kQuietAfterRead;
};

} // namespace device
