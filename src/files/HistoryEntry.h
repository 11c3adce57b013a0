#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace files {

// The spellings the history is written with. Scripts read them, so a value
// once written keeps its meaning.
namespace history {
inline constexpr const char* kWindow = "window";
inline constexpr const char* kTorvenctl = "torvenctl";

inline constexpr const char* kStandardLoader = "standard";
inline constexpr const char* kFastLoader = "fast";

// Commands: what went to the unit.
inline constexpr const char* kBoot = "boot";
inline constexpr const char* kRead = "read";
inline constexpr const char* kWrite = "write";
// Reasons: why it went. A read's reason tells which backups preceded a write.
inline constexpr const char* kReadBeforeWrite = "read before write";
inline constexpr const char* kVerifyingRead = "verifying read";
inline constexpr const char* kVerify = "verify";
inline constexpr const char* kDiff = "diff";
inline constexpr const char* kReadTwice = "read twice";
inline constexpr const char* kFastWrite = "fast write";
inline constexpr const char* kRestore = "restore";

inline constexpr const char* kDone = "done";
inline constexpr const char* kNoAnswer = "no answer";
inline constexpr const char* kLineFailed = "line failed";
inline constexpr const char* kExtraBytes = "extra bytes";
inline constexpr const char* kCancelled = "cancelled";
inline constexpr const char* kInterrupted = "interrupted";
inline constexpr const char* kRefused = "refused";
inline constexpr const char* kPortFailed = "port failed";
} // namespace history

// The port as the user knew it; any field may be empty.
struct HistoryPort {
    std::string name;   // the name the user chose: "COM1"
    std::string device; // "/dev/ttyUSB0"
    std::string byId;   // "/dev/serial/by-id/usb-FTDI_..."; stays when the adapter is replugged
    std::string serial; // the adapter's serial number
};

// A file by its name and the SHA-256 of its content.
struct NamedFile {
    std::string name;
    std::string sha256;
};

// What became of an entry's backup. Filled in by ReadHistory.
enum class BackupState {
    None,    // the command kept no backup
    Present, // the file is in the backups folder
    Removed, // the keeping rule removed it; the history says when
    Missing, // the history lists it, but the file is gone
};

// One command sent to a unit, as both programs record it.
struct HistoryEntry {
    // Given by AppendHistory: "42", counting from 1 in the order of the
    // history file. An entry that comes from a line of the older backup
    // index has "i" and that line's number instead: "i7".
    std::string id;
    std::chrono::system_clock::time_point when;
    // The time as the bench's clock showed it, with its offset from UTC:
    // "2024-05-01T14:00:00.123+02:00". Written from `when` by AppendHistory.
    std::string localTime;
    std::string program; // history::kWindow, history::kTorvenctl
    HistoryPort port;
    std::string loader;                   // history::kStandardLoader, kFastLoader; empty: unknown
    std::string command;                  // history::kBoot, kRead, kWrite
    std::string reason;                   // the command's own name, or kReadBeforeWrite, kVerify...
    std::string sha256Before;             // the unit's image before the command; empty: not known
    std::string sha256After;              // ... and after it
    std::optional<NamedFile> backup;      // a file in the backups folder, by its name there
    std::optional<NamedFile> writtenFrom; // the image file a write took its bytes from
    std::vector<int> written;             // offsets 0-255 programmed
    std::vector<int> failed;              // offsets 0-255 that did not take their value
    std::string outcome;                  // history::kDone, kNoAnswer...
    std::string message;                  // one short line for the user

    // Set by ReadHistory, never written.
    bool fromIndex = false;
    BackupState backupState = BackupState::None;
    std::chrono::system_clock::time_point removedAt; // when backupState is Removed
};

} // namespace files
