#pragma once

#include "files/HistoryStore.h"
#include "files/KeepRule.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace files {

// The backups the rule lets go at `now`, by name. Only files the history
// lists as backups and that are still there are ever named; of each port
// the last backup taken before a write stays whatever its age. A port is
// told by its adapter's by-id name, else its serial number, device or name.
// A port's reads from the older index cannot say which preceded a write, so
// while the history knows of no write on it the newest of them stays too.
std::vector<std::string> BackupsToRemove(const HistoryLog& log, const KeepRule& rule,
                                         std::chrono::system_clock::time_point now);

struct Pruned {
    std::vector<std::string> removed; // names in the backups folder
    std::string error;                // what could not be done; empty when all was
    std::optional<KeepRule> rule;     // the rule applied; nothing when it could not be read
};

// Removes the backups the rule lets go and appends a record naming them, so
// their entries show them as removed. Holds the history's lock meanwhile,
// so a second prune waits and finds nothing left to do. Never throws.
Pruned PruneBackups(const std::filesystem::path& backupFolder, const KeepRule& rule,
                    std::chrono::system_clock::time_point now, const std::string& program);
// The same by the rule the user set (see KeepRule.h): what a program calls
// after a command. A rule that cannot be read removes nothing and says why.
Pruned PruneBackups(const std::filesystem::path& backupFolder,
                    std::chrono::system_clock::time_point now, const std::string& program);

} // namespace files
