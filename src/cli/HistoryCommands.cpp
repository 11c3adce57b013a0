/*
 * Carries out the history and show commands on the files kept in the backup folder, including
 * pruning through history. history reads the log, keeps the entries that pass the --port and
 * --last filters, and prints them as JSON lines or as an aligned table. show prints one entry's
 * details, then its backed-up image as a hex dump, or as a change map against the --against file.
 * File errors are reported through messages_ and give BadUsage.
 */
#include "cli/HistoryCommands.h"

#include "cli/Compare.h"
#include "cli/ImageArgument.h"
#include "files/HistoryJson.h"
#include "files/HistoryStore.h"
#include "files/HistoryText.h"
#include "files/HistoryTime.h"
#include "files/PruneBackups.h"
#include "image/Cells.h"
#include "image/FileError.h"
#include "image/HexText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

namespace cli {

namespace {
constexpr std::size_t kColumns = 8;
using Row = std::array<std::string, kColumns>;

// The order must match the header row in history() and the kColumns count.
Row Columns(const files::HistoryEntry& entry) {
    return {entry.id,
            files::ShownTime(entry.when, entry.localTime),
            files::ProgramLabel(entry),
            files::PortLabel(entry.port),
            files::CommandLabel(entry),
            entry.outcome,
            files::CellsLabel(entry),
            files::BackupLabel(entry)};
}

// Columns as wide as their widest cell, two spaces apart; the last one
// unpadded, so no line ends in blanks.
std::string Table(const std::vector<Row>& rows) {
    // The widths include the header row, which is the first element of rows, so a column is never
    // narrower than its heading.
    std::array<std::size_t, kColumns> widths{};
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < kColumns; ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const Row& row : rows) {
        for (std::size_t column = 0; column + 1 < kColumns; ++column) {
            // Two spaces past the widest cell: when "ENTRY" sets a width of 5, an id "12" is
            // followed by 5 - 2 + 2 = 5 spaces.
            text += row[column] + std::string(widths[column] - row[column].size() + 2, ' ');
        }
        text += row[kColumns - 1] + "\n";
    }
    return text;
}

// For example "1 line", "3 lines", or "0 backups" for none.
std::string CountOf(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The hex view's lines, with the terminal's line ends.
std::string HexDump(const std::vector<std::uint8_t>& bytes) {
    std::string text = image::HexText(bytes);
    std::erase(text, '\r');
    return text + "\n";
}
} // namespace

HistoryCommands::HistoryCommands(const Arguments& arguments, std::filesystem::path backupFolder,
                                 Console& console, TerminalMessages& messages)
    : arguments_(arguments), backupFolder_(std::move(backupFolder)), console_(console),
      messages_(messages) {}

ExitStatus HistoryCommands::history() {
    // --prune takes the place of the listing, so --last and --json have no effect alongside it.
    if (arguments_.prune) {
        return prune();
    }
    files::HistoryLog log;
    try {
        log = files::ReadHistory(backupFolder_);
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    // Unreadable lines are reported on the error stream, but the listing goes on and its status
    // stays Ok.
    if (log.skippedLines > 0) {
        messages_.error(CountOf(static_cast<std::size_t>(log.skippedLines), "line", "lines") +
                        " of the history could not be read (cut short by a crash, or damaged) "
                        "and " +
                        (log.skippedLines == 1 ? "is" : "are") + " left out");
    }
    std::vector<const files::HistoryEntry*> shown;
    // The log is walked from its end, so entries print in the reverse of their order in the log.
    for (auto entry = log.entries.rbegin(); entry != log.entries.rend(); ++entry) {
        // The limit counts entries kept after the port filter: "--last 3 --port X" gives the last
        // three entries in the log that are on X, even when other ports' entries came between
        // them.
        if (arguments_.last > 0 && shown.size() == static_cast<std::size_t>(arguments_.last)) {
            break;
        }
        if (!arguments_.portGiven || files::EntryOnPort(*entry, arguments_.port)) {
            shown.push_back(&*entry);
        }
    }
    // In JSON mode, no matching entries means no output at all, not the "No commands" sentence.
    if (arguments_.json) {
        for (const files::HistoryEntry* entry : shown) {
            console_.out() << files::EntryJson(*entry, true) << '\n';
        }
        console_.out() << std::flush;
        return ExitStatus::Ok;
    }
    if (shown.empty()) {
        console_.out() << "No commands in the history"
                       << (arguments_.portGiven ? " for " + arguments_.port : std::string())
                       << ".\n"
                       << std::flush;
        return ExitStatus::Ok;
    }
    std::vector<Row> rows{
        {"ENTRY", "TIME", "PROGRAM", "PORT", "COMMAND", "OUTCOME", "CELLS", "BACKUP"}};
    for (const files::HistoryEntry* entry : shown) {
        rows.push_back(Columns(*entry));
    }
    console_.out() << Table(rows) << std::flush;
    return ExitStatus::Ok;
}

ExitStatus HistoryCommands::prune() {
    const files::Pruned pruned = files::PruneBackups(
        backupFolder_, std::chrono::system_clock::now(), files::history::kTorvenctl);
    // The removed names are printed before the error is checked, so they still appear when an
    // error follows.
    for (const std::string& name : pruned.removed) {
        console_.out() << "Removed " << (backupFolder_ / name).string() << '\n';
    }
    // The summary line appears only when a keeping rule was obtained.
    if (pruned.rule) {
        console_.out() << CountOf(pruned.removed.size(), "backup", "backups")
                       << " removed; kept: " << files::DescribeKeepRule(*pruned.rule)
                       << ", and each port's last backup before a write.\n";
    }
    console_.out() << std::flush;
    if (!pruned.error.empty()) {
        messages_.error(pruned.error);
        return ExitStatus::BadUsage;
    }
    return ExitStatus::Ok;
}

ExitStatus HistoryCommands::show(const std::string& id) {
    files::HistoryLog log;
    std::optional<std::vector<std::uint8_t>> against;
    // The --against file is loaded in the same try, so an unreadable one is refused before
    // anything of the entry is printed.
    try {
        log = files::ReadHistory(backupFolder_);
        if (!arguments_.against.empty()) {
            against = LoadImageArgument(arguments_.against);
        }
    } catch (const image::FileError& error) {
        messages_.error(error.what());
        return ExitStatus::BadUsage;
    }
    const files::HistoryEntry* entry = files::FindHistoryEntry(log, id);
    if (entry == nullptr) {
        messages_.error("no entry " + id + " in the history; torvenctl history lists them");
        return ExitStatus::BadUsage;
    }
    console_.out() << files::EntryDetails(*entry) << std::flush;
    // With no backup and no --against, there is no image to show.
    if (entry->backupState == files::BackupState::None && !against) {
        return ExitStatus::Ok;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = files::EntryImage(backupFolder_, *entry);
    } catch (const image::FileError& error) {
        // A failure here is an error only when a comparison was asked for; a plain show still
        // succeeds, with a note.
        if (against) {
            messages_.error(std::string(error.what()) + "; nothing was compared with " +
                            arguments_.against.string());
            return ExitStatus::BadUsage;
        }
        console_.out() << "\nNo image: " << error.what() << '\n' << std::flush;
        return ExitStatus::Ok;
    }
    if (!against) {
        console_.out() << "\nImage:\n" << HexDump(bytes) << std::flush;
        return ExitStatus::Ok;
    }
    // The --against file takes the device side of ChangeMap, so the map shows the entry's bytes
    // where they differ and ".." elsewhere; the count then reads "1 byte of 256 differs" or "3
    // bytes of 256 differ".
    const auto offsets = image::DifferingCells(*against, bytes);
    console_.out() << "\nThe entry's image where it differs from " << arguments_.against.string()
                   << ":\n"
                   << ChangeMap(*against, bytes) << CountOf(offsets.size(), "byte", "bytes")
                   << " of 256 " << (offsets.size() == 1 ? "differs" : "differ") << ".\n"
                   << std::flush;
    return ExitStatus::Ok;
}

} // namespace cli
