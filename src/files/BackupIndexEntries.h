#pragma once

#include "files/HistoryEntry.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace files {

struct IndexEntries {
    std::vector<HistoryEntry> entries; // in the order of the index
    int skippedLines = 0;              // lines not of the index's form
};

// The lines of the backups folder's index.txt (see ReadBackup.h) as history
// entries: completed reads, each with its time, port, SHA-256 and backup
// file, and the id "i" and its line number. The port's device is the part in
// brackets of "COM1 (/dev/ttyS0)", or the whole field. Nothing when there is
// no index. Throws image::FileError when there is one that cannot be read.
IndexEntries ReadBackupIndexEntries(const std::filesystem::path& backupFolder);

// One index line as an entry; nothing when it is not of the index's form.
std::optional<HistoryEntry> IndexLineEntry(std::string_view line, int lineNumber);

} // namespace files
