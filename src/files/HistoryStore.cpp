/*
 * Keeps the command history of a backups folder. AppendHistory numbers each new entry and appends
 * it as one JSON line to the history file in the folder's parent. ReadHistory parses that file
 * back, merges in the backup index's lines that no entry names, and marks each entry's backup as
 * present, missing or removed. FindHistoryEntry looks an entry up by id in that log, and
 * EntryImage loads and checks the backup's bytes. EntryImage reads backupState, so it expects an
 * entry that came through ReadHistory.
 */
#include "files/HistoryStore.h"

#include "files/BackupIndexEntries.h"
#include "files/HistoryJournal.h"
#include "files/HistoryTime.h"
#include "files/Sha256.h"
#include "files/TextFile.h"
#include "image/Cells.h"
#include "image/FileDescriptor.h"
#include "image/FileError.h"
#include "image/FullTransfer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// Precedence decides the state: no backup recorded gives None, a name in any prune record gives
// Removed with that prune's time, and only then does the folder decide Present or Missing. emplace
// keeps the first prune in the log's order that names a file, so a name pruned twice keeps that
// record's time.
void ResolveBackupStates(const std::filesystem::path& backupFolder, HistoryLog& log) {
    std::map<std::string, std::chrono::system_clock::time_point> removed;
    for (const PruneRecord& prune : log.prunes) {
        for (const std::string& name : prune.files) {
            removed.emplace(name, prune.when);
        }
    }
    for (HistoryEntry& entry : log.entries) {
        if (!entry.backup) {
            entry.backupState = BackupState::None;
        } else if (const auto at = removed.find(entry.backup->name); at != removed.end()) {
            entry.backupState = BackupState::Removed;
            entry.removedAt = at->second;
        } else {
            std::error_code error;
            // The name is checked before it is joined to the folder, so a name with a slash or
            // "..", or an is_regular_file error, shows as Missing instead of looking outside the
            // folder or throwing.
            const bool present =
                IsBackupName(entry.backup->name) &&
                std::filesystem::is_regular_file(backupFolder / entry.backup->name, error);
            entry.backupState = present ? BackupState::Present : BackupState::Missing;
        }
    }
}

std::string EntryName(const HistoryEntry& entry) {
    return "the image of entry " + entry.id;
}
} // namespace

std::filesystem::path HistoryFile(const std::filesystem::path& backupFolder) {
    // The history sits beside the backups folder, not inside it: for a folder /a/b it is
    // /a/history.jsonl.
    return backupFolder.parent_path() / kHistoryFileName;
}

bool IsBackupName(std::string_view name) {
    // The view is given its length because it holds '/' and a NUL; without the length it would end
    // at the NUL and search for '/' alone.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

Appended AppendHistory(const std::filesystem::path& backupFolder, HistoryEntry entry) {
    // An empty folder means no data folder could be named, so nothing is written and the reason
    // goes back with an empty id.
    if (backupFolder.empty()) {
        return {"", "Cannot keep the history: neither XDG_DATA_HOME nor HOME names a folder"};
    }
    try {
        HistoryJournal journal(HistoryFile(backupFolder));
        // Any id the caller set is replaced by the journal's next one, and the local text is taken
        // from when at this moment.
        entry.id = journal.nextId();
        entry.localTime = LocalText(entry.when);
        journal.append(EntryJson(entry));
        return {entry.id, ""};
    } catch (const image::FileError& error) {
        return {"", error.what()};
    }
}

HistoryLog ReadHistory(const std::filesystem::path& backupFolder) {
    HistoryLog log;
    if (backupFolder.empty()) {
        return log;
    }
    std::vector<HistoryEntry> recorded;
    for (const std::string& line : ReadTextLines(HistoryFile(backupFolder))) {
        // Blank lines are passed over without counting as skipped.
        if (line.empty()) {
            continue;
        }
        // A parsed line holds either an entry or a prune record; a line that does not parse only
        // adds to skippedLines.
        auto parsed = ParseHistoryLine(line);
        if (!parsed) {
            ++log.skippedLines;
        } else if (parsed->entry) {
            recorded.push_back(std::move(*parsed->entry));
        } else {
            log.prunes.push_back(std::move(*parsed->prune));
        }
    }

    // A backup the history names is told of by its entry; the index's line
    // for it would only show it twice.
    std::set<std::string> named;
    for (const HistoryEntry& entry : recorded) {
        if (entry.backup) {
            named.insert(entry.backup->name);
        }
    }
    IndexEntries index = ReadBackupIndexEntries(backupFolder);
    log.skippedLines += index.skippedLines;
    std::erase_if(index.entries, [&named](const HistoryEntry& entry) {
        return named.contains(entry.backup->name);
    });

    // Each list keeps its own order, whatever a clock set back did to its
    // times; the index's reads go in before the first entry that is later.
    log.entries.reserve(recorded.size() + index.entries.size());
    // Each history entry is preceded by the index lines not later than it, so ties go to the
    // index. With history times 30, 10 and index time 20, the log is 20, 30, 10: neither list is
    // re-sorted.
    auto fromIndex = index.entries.begin();
    for (HistoryEntry& entry : recorded) {
        for (; fromIndex != index.entries.end() && fromIndex->when <= entry.when; ++fromIndex) {
            log.entries.push_back(std::move(*fromIndex));
        }
        log.entries.push_back(std::move(entry));
    }
    std::move(fromIndex, index.entries.end(), std::back_inserter(log.entries));
    // States are resolved after the merge so the index's entries get theirs as well.
    ResolveBackupStates(backupFolder, log);
    return log;
}

// A linear search where the first match wins; the pointer stays valid only while the log is
// unchanged.
const HistoryEntry* FindHistoryEntry(const HistoryLog& log, std::string_view id) {
    const auto found = std::find_if(log.entries.begin(), log.entries.end(),
                                    [id](const HistoryEntry& entry) { return entry.id == id; });
    return found == log.entries.end() ? nullptr : &*found;
}

std::vector<std::uint8_t> EntryImage(const std::filesystem::path& backupFolder,
                                     const HistoryEntry& entry) {
    if (!entry.backup) {
        throw image::FileError("open", EntryName(entry), "the command kept no backup");
    }
    if (entry.backupState == BackupState::Removed) {
        throw image::FileError("open", EntryName(entry),
                               "its backup " + entry.backup->name +
                                   " was removed by the keeping rule on " +
                                   ShownTime(entry.removedAt));
    }
    // Checked before the path is built, as in ResolveBackupStates, so the open never leaves the
    // backups folder.
    if (!IsBackupName(entry.backup->name)) {
        throw image::FileError("open", EntryName(entry),
                               "the history names no file of the backups folder: " +
                                   entry.backup->name);
    }
    const auto file = backupFolder / entry.backup->name;
    // O_NOFOLLOW refuses a symbolic link as the last part of the name, and O_NONBLOCK keeps a FIFO
    // from holding the open; the fstat that follows refuses anything but a regular file.
    const image::FileDescriptor fd(
        ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) {
        throw image::FileError("open", file, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw image::FileError("open", file, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw image::FileError("open", file, "not a regular file");
    }
    // One byte more than kCells lets an over-long file be told from one of the right length.
    std::vector<std::uint8_t> bytes(image::kCells + 1);
    const image::Transfer read = image::ReadFully(fd.get(), bytes);
    if (read.error != 0) {
        throw image::FileError("read", file, read.error);
    }
    if (read.done != image::kCells) {
        throw image::FileError("open", file,
                               read.done > image::kCells
                                   ? "it holds more than 256 bytes"
                                   : "it holds " + std::to_string(read.done) + " bytes, not 256");
    }
    bytes.resize(image::kCells);
    // An entry with no recorded hash is returned unchecked.
    if (!entry.backup->sha256.empty() && Sha256Hex(bytes) != entry.backup->sha256) {
        throw image::FileError("open", file,
                               "its SHA-256 is not the one the history recorded: the file has "
                               "changed since it was kept");
    }
    return bytes;
}

} // namespace files
