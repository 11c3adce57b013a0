/*
 * Turns each line of the backups folder's index into a history entry for a completed read. A line
 * splits at tabs into exactly four fields: UTC time, escaped port description, SHA-256 and backup
 * file name. The port field is unescaped and then split into a name and a device. The SHA-256
 * field is taken as written, both as the entry's after-hash and as its backup's hash. Empty lines
 * are passed over, and every other line that fails is counted as skipped.
 */
#include "files/BackupIndexEntries.h"

#include "files/HistoryTime.h"
#include "files/ReadBackup.h"
#include "files/TextFile.h"

#include <charconv>

namespace files {

namespace {
constexpr std::size_t kIndexFields = 4;

// Splits at every tab with no unescaping, so n tabs give n+1 fields: a line with no tab is one
// field, and a trailing tab adds an empty last one.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos;) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

// The index's escapes undone: \t \n \r \\ and \xNN. Nothing when the field
// holds one the index never writes.
std::optional<std::string> Unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        if (++i == field.size()) {
            return std::nullopt;
        }
        switch (field[i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 'x': {
            // Exactly two hex digits follow.
            const char* digits = field.data() + i + 1;
            unsigned value = 0;
            // i stands on the 'x'. When i + 2 reaches the size, fewer than two characters follow.
            // from_chars must also take both of them, so "\x4z" fails, and "\x0a" gives the byte
            // 10.
            if (i + 2 >= field.size() ||
                std::from_chars(digits, digits + 2, value, 16).ptr != digits + 2) {
                return std::nullopt;
            }
            text += static_cast<char>(value);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return text;
}

// "COM1 (/dev/ttyS0)" or "/dev/ttyUSB0", as the programs describe a port.
HistoryPort PortOf(const std::string& described) {
    // rfind takes the last " (", so "A (b) (/dev/x)" keeps "A (b)" as the name. For "COM1
    // (/dev/ttyS0)", open is 4 and the size is 17, so the device is the 10 characters from 6.
    const auto open = described.rfind(" (");
    if (open != std::string::npos && described.ends_with(')')) {
        return {described.substr(0, open), described.substr(open + 2, described.size() - open - 3),
                "", ""};
    }
    return {"", described, "", ""};
}
} // namespace

std::optional<HistoryEntry> IndexLineEntry(std::string_view line, int lineNumber) {
    const auto fields = Fields(line);
    // A tab inside a field would be escaped, so any count other than four means the line is not of
    // the index's form.
    if (fields.size() != kIndexFields) {
        return std::nullopt;
    }
    const auto when = ParseUtcText(fields[0]);
    const auto port = Unescaped(fields[1]);
    const std::string name(fields[3]);
    // The hash field is taken unchecked; only the time, the port escapes and a non-empty name
    // decide.
    if (!when || !port || name.empty()) {
        return std::nullopt;
    }
    HistoryEntry entry;
    entry.id = "i" + std::to_string(lineNumber);
    entry.when = *when;
    entry.port = PortOf(*port);
    entry.command = history::kRead;
    entry.reason = history::kRead;
    entry.sha256After = std::string(fields[2]);
    entry.backup = NamedFile{name, entry.sha256After};
    entry.outcome = history::kDone;
    entry.fromIndex = true;
    return entry;
}

IndexEntries ReadBackupIndexEntries(const std::filesystem::path& backupFolder) {
    IndexEntries read;
    int number = 0;
    // number counts empty lines too, so each id names the line's real position in the file.
    for (const std::string& line : ReadTextLines(backupFolder / kBackupIndexName)) {
        ++number;
        if (line.empty()) {
            continue;
        }
        if (auto entry = IndexLineEntry(line, number)) {
            read.entries.push_back(std::move(*entry));
        } else {
            ++read.skippedLines;
        }
    }
    return read;
}

} // namespace files
