#pragma once

#include "files/HistoryEntry.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The keeping rule removed these backups at that time. Appended to the
// history like an entry; the entries that name the files show them as
// removed.
struct PruneRecord {
    std::chrono::system_clock::time_point when;
    std::string program;
    std::vector<std::string> files; // names in the backups folder
};

// One line of the history file: a command's entry or a prune record.
struct HistoryLine {
    std::optional<HistoryEntry> entry;
    std::optional<PruneRecord> prune;
};

// The entry as one line of JSON, without its line end. Text is written as
// UTF-8; a byte that is not valid UTF-8 becomes U+FFFD. With `withState`,
// what the reader found out is added: "source" and "backupState".
std::string EntryJson(const HistoryEntry& entry, bool withState = false);
std::string PruneJson(const PruneRecord& record);

// Nothing for a line that is not one of the two (a line torn by a crash,
// another program's text, a kind this version does not know).
std::optional<HistoryLine> ParseHistoryLine(std::string_view line);

} // namespace files
