#pragma once

#include "files/HistoryEntry.h"
#include "files/HistoryJson.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The history of every command sent to a unit: one JSON object a line
// (JSON Lines), in history.jsonl beside the backups folder, so
// ~/.local/share/torven-programmer/history.jsonl. Lines are only ever
// appended; the README describes every field.
inline constexpr const char* kHistoryFileName = "history.jsonl";

std::filesystem::path HistoryFile(const std::filesystem::path& backupFolder);

struct Appended {
    std::string id;    // the entry's id, when it was appended
    std::string error; // why it was not: the file and the system's reason
    bool ok() const { return error.empty(); }
};

// Gives the entry the next id, its local time from `when`, and appends it.
// Never throws: a history that cannot be kept is for the caller to weigh
// (a read goes on without it, a write does not start).
Appended AppendHistory(const std::filesystem::path& backupFolder, HistoryEntry entry);

struct HistoryLog {
    // Oldest first: the history file's entries in their order, with the
    // lines of the older backup index (index.txt) that no entry covers
    // placed among them by time. Each with its backup's state.
    std::vector<HistoryEntry> entries;
    std::vector<PruneRecord> prunes;
    // Lines that are no entry: torn by a crash, or damaged. Never fatal.
    int skippedLines = 0;
};

// Throws image::FileError when the history or the index exists but cannot
// be read.
HistoryLog ReadHistory(const std::filesystem::path& backupFolder);

// The entry with this id; null when there is none.
const HistoryEntry* FindHistoryEntry(const HistoryLog& log, std::string_view id);

// A plain name in the backups folder: no folder part, nothing that leads
// out of it. The history names nothing else as a backup.
bool IsBackupName(std::string_view name);

// The 256 bytes of the entry's backup, checked against the SHA-256 the
// history recorded. Throws image::FileError saying why there are none: the
// command kept no backup, the keeping rule removed it (and when), the file
// is gone or no longer what was kept.
std::vector<std::uint8_t> EntryImage(const std::filesystem::path& backupFolder,
                                     const HistoryEntry& entry);

} // namespace files
