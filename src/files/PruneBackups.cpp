/*
 * Chooses which kept read backups the keep rule lets go, then deletes them. BackupsByPort turns
 * the history log into one newest-first list per port. BackupsToRemove applies the age, count and
 * before-write rules to each list. PruneBackups removes the chosen files while the history journal
 * is open, then appends one prune record listing what went. The overload without a rule reads the
 * user's rule first and turns an unreadable rule into an error message.
 */
#include "files/PruneBackups.h"

#include "files/HistoryJournal.h"
#include "image/FileError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {
// Stands for one distinct backup file. beforeWrite is set when any entry naming the file was a
// read before a write, or a write.
struct Backup {
    std::string name;
    std::chrono::system_clock::time_point when;
    bool fromIndex = false;
    bool beforeWrite = false;
};

// When all four fields are empty the key is "", so all such entries share one group.
std::string PortKey(const HistoryPort& port) {
    for (const std::string* field : {&port.byId, &port.serial, &port.device, &port.name}) {
        if (!field->empty()) {
            return *field;
        }
    }
    return {};
}

bool TakenBeforeWrite(const HistoryEntry& entry) {
    return entry.reason == history::kReadBeforeWrite || entry.command == history::kWrite;
}

// The backups still there, by port, newest first. A file several entries
// name counts once, at its first entry's time and port.
std::map<std::string, std::vector<Backup>> BackupsByPort(const HistoryLog& log) {
    std::map<std::string, std::vector<Backup>> byPort;
    std::map<std::string, std::pair<std::string, std::size_t>> placeOfName;
    for (const HistoryEntry& entry : log.entries) {
        if (entry.backupState != BackupState::Present || !IsBackupName(entry.backup->name)) {
            continue;
        }
        const std::string& name = entry.backup->name;
        // placeOfName records a backup's vector slot when its name is first seen. Sorting happens
        // only after this loop, so the stored index still points at the same backup here.
        if (const auto known = placeOfName.find(name); known != placeOfName.end()) {
            const auto& [port, index] = known->second;
            byPort[port][index].beforeWrite |= TakenBeforeWrite(entry);
            continue;
        }
        auto& backups = byPort[PortKey(entry.port)];
        placeOfName.emplace(name, std::pair(PortKey(entry.port), backups.size()));
        backups.push_back({name, entry.when, entry.fromIndex, TakenBeforeWrite(entry)});
    }
    for (auto& [port, backups] : byPort) {
        // Stable, so backups with the same time keep their order in the log.
        std::stable_sort(
            backups.begin(), backups.end(),
            [](const Backup& left, const Backup& right) { return left.when > right.when; });
    }
    return byPort;
}
} // namespace

std::vector<std::string> BackupsToRemove(const HistoryLog& log, const KeepRule& rule,
                                         std::chrono::system_clock::time_point now) {
    std::vector<std::string> remove;
    // An absent limit means no limit, and a backup kept by either rule is never removed, so
    // nothing goes.
    if (!rule.days || !rule.perPort) {
        return remove;
    }
    const auto youngest = now - std::chrono::days(*rule.days);
    for (const auto& [port, backups] : BackupsByPort(log)) {
        // find_if on the newest-first list finds the newest backup taken before a write.
        const auto lastBeforeWrite =
            std::find_if(backups.begin(), backups.end(),
                         [](const Backup& backup) { return backup.beforeWrite; });
        const auto newestFromIndex = std::find_if(
            backups.begin(), backups.end(), [](const Backup& backup) { return backup.fromIndex; });
        for (auto backup = backups.begin(); backup != backups.end(); ++backup) {
            // The count rule uses the position in the newest-first list. Example: with days 30,
            // perPort 2, and backups aged 5, 40, 50 and 60 days, none before a write, the first
            // two stay by age or count. The 50- and 60-day ones are removed unless one of them is
            // the port's newest backup from the index.
            const bool kept = backup->when >= youngest ||
                              backup - backups.begin() < *rule.perPort ||
                              backup == lastBeforeWrite ||
                              (lastBeforeWrite == backups.end() && backup == newestFromIndex);
            if (!kept) {
                remove.push_back(backup->name);
            }
        }
    }
    return remove;
}

Pruned PruneBackups(const std::filesystem::path& backupFolder, const KeepRule& rule,
                    std::chrono::system_clock::time_point now, const std::string& program) {
    Pruned pruned;
    pruned.rule = rule;
    if (backupFolder.empty()) {
        pruned.error = "Cannot prune the backups: neither XDG_DATA_HOME nor HOME names a folder";
        return pruned;
    }
    try {
        // The journal is opened before the history is read, so the list of backups and the
        // removals both happen under its lock.
        HistoryJournal journal(HistoryFile(backupFolder));
        const HistoryLog log = ReadHistory(backupFolder);
        for (const std::string& name : BackupsToRemove(log, rule, now)) {
            const auto file = backupFolder / name;
            struct stat info {};
            // A folder or a link put in a backup's place is nothing the
            // programs kept; it stays.
            if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
                // A name that is already gone, or that is not a regular file, is skipped silently.
                // It appears neither in removed nor in error.
                continue;
            }
            // A failed removal adds one line to error, and the loop goes on with the other names.
            if (::unlink(file.c_str()) != 0) {
                pruned.error += std::string(pruned.error.empty() ? "" : "\n") + "Cannot remove " +
                                file.string() + ": " + std::strerror(errno);
                continue;
            }
            pruned.removed.push_back(name);
        }
        // The record is written only when something went, and it lists only files that were really
        // removed, not the skipped ones.
        if (!pruned.removed.empty()) {
            journal.append(PruneJson({now, program, pruned.removed}));
        }
    } catch (const image::FileError& error) {
        // A FileError from opening the journal, reading the history or appending the record lands
        // here. Its message is joined to any removal errors by a newline.
        pruned.error += std::string(pruned.error.empty() ? "" : "\n") + error.what();
    }
    return pruned;
}

Pruned PruneBackups(const std::filesystem::path& backupFolder,
                    std::chrono::system_clock::time_point now, const std::string& program) {
    try {
        return PruneBackups(backupFolder, ReadKeepRule(), now, program);
    } catch (const std::runtime_error& error) {
        // An empty removed list and no rule mark that the rule itself could not be read.
        return {{}, std::string(error.what()) + "; no backup was removed", std::nullopt};
    }
}

} // namespace files
