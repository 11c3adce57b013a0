/*
 * Turns history entries into the short labels of a listing and a "Label: value" block of details,
 * and tells whether an entry belongs to a given port. The listing labels use "-" for any field
 * with nothing to show. EntryDetails builds its lines with Line, PortDetails, FileDetails and
 * BackupDetails, and adds optional fields only when they are non-empty. EntryOnPort compares text
 * first and touches the filesystem only when no field matches exactly.
 */
#include "files/HistoryText.h"

#include "files/HistoryTime.h"
#include "image/HexText.h"

#include <filesystem>

namespace files {

namespace {
constexpr std::size_t kLabelWidth = 15;

std::string Line(const std::string& label, const std::string& value) {
    std::string line = label + ":";
    // The label and colon are padded to 15 characters: "Entry:" gets nine spaces and "Cells
    // written:" one, and a longer label still gets one space before its value.
    line.resize(std::max(kLabelWidth, line.size() + 1), ' ');
    return line + value + "\n";
}

std::string OffsetList(const std::vector<int>& offsets) {
    if (offsets.empty()) {
        return "none";
    }
    std::string list;
    for (int offset : offsets) {
        // Each offset becomes its hex byte and a space, then the count follows in brackets: two
        // offsets give "XX YY (2)".
        list += image::HexByte(static_cast<std::uint8_t>(offset)) + " ";
    }
    return list + "(" + std::to_string(offsets.size()) + ")";
}

std::string PortDetails(const HistoryPort& port) {
    std::string text = port.name;
    // The comma comes only after something already written, so an entry with only a device gives
    // "device /dev/ttyUSB0".
    auto add = [&text](const char* label, const std::string& value) {
        if (!value.empty()) {
            text += (text.empty() ? "" : ", ") + std::string(label) + value;
        }
    };
    add("device ", port.device);
    add("by-id ", port.byId);
    add("serial ", port.serial);
    return text;
}

std::string FileDetails(const NamedFile& file) {
    return file.name + (file.sha256.empty() ? "" : ", SHA-256 " + file.sha256);
}

std::string BackupDetails(const HistoryEntry& entry) {
    // Expects entry.backup to be set; EntryDetails calls this only when it is.
    const std::string file = FileDetails(*entry.backup);
    switch (entry.backupState) {
    case BackupState::Removed:
        return file + ": removed by the keeping rule on " + ShownTime(entry.removedAt);
    case BackupState::Missing:
        return file + ": missing from the backups folder";
    case BackupState::Present:
    case BackupState::None:
        break;
    }
    return file;
}

// The canonical path of a device file, when the name leads to one.
std::filesystem::path DeviceFile(const std::string& name) {
    // The error code keeps both calls from throwing; a name that cannot be resolved yields an
    // empty path, which EntryOnPort treats as no match.
    std::error_code error;
    if (name.empty() || !std::filesystem::exists(name, error)) {
        return {};
    }
    return std::filesystem::canonical(name, error);
}
} // namespace

std::string PortLabel(const HistoryPort& port) {
    // Both known and different gives "name (device)"; otherwise the first non-empty of name,
    // device, by-id and serial.
    if (!port.name.empty() && !port.device.empty() && port.name != port.device) {
        return port.name + " (" + port.device + ")";
    }
    for (const std::string* field : {&port.name, &port.device, &port.byId, &port.serial}) {
        if (!field->empty()) {
            return *field;
        }
    }
    return "-";
}

std::string CommandLabel(const HistoryEntry& entry) {
    if (entry.reason.empty() || entry.reason == entry.command) {
        return entry.command;
    }
    return entry.command + " (" + entry.reason + ")";
}

std::string CellsLabel(const HistoryEntry& entry) {
    // Only a write has cell counts; any other command shows "-".
    if (entry.command != history::kWrite) {
        return "-";
    }
    return std::to_string(entry.written.size()) + " written, " +
           std::to_string(entry.failed.size()) + " failed";
}

std::string BackupLabel(const HistoryEntry& entry) {
    switch (entry.backupState) {
    case BackupState::None:
        return "-";
    case BackupState::Present:
        return "kept";
    case BackupState::Removed:
        return "removed";
    case BackupState::Missing:
        return "missing";
    }
    // Reached only by a value outside the four named states.
    return "-";
}

std::string ProgramLabel(const HistoryEntry& entry) {
    return entry.program.empty() ? "-" : entry.program;
}

std::string EntryDetails(const HistoryEntry& entry) {
    std::string text = Line("Entry", entry.id);
    text += Line("Time", ShownTime(entry.when, entry.localTime) + " (" + UtcText(entry.when) + ")");
    // An entry from the index has no program of its own to show.
    text += Line("Program", entry.fromIndex ? "- (a line of the older backup index, index.txt)"
                                            : ProgramLabel(entry));
    text += Line("Port", PortDetails(entry.port));
    if (!entry.loader.empty()) {
        text += Line("Loader", entry.loader);
    }
    text += Line("Command", CommandLabel(entry));
    text += Line("Outcome", entry.outcome);
    if (!entry.message.empty()) {
        text += Line("Message", entry.message);
    }
    if (!entry.sha256Before.empty()) {
        text += Line("Before", "SHA-256 " + entry.sha256Before);
    }
    if (!entry.sha256After.empty()) {
        text += Line("After", "SHA-256 " + entry.sha256After);
    }
    text += Line("Backup", entry.backup ? BackupDetails(entry) : "none");
    if (entry.writtenFrom) {
        text += Line("Written from", FileDetails(*entry.writtenFrom));
    }
    if (entry.command == history::kWrite) {
        text += Line("Cells written", OffsetList(entry.written));
        text += Line("Cells failed", OffsetList(entry.failed));
    }
    return text;
}

bool EntryOnPort(const HistoryEntry& entry, const std::string& port) {
    const HistoryPort& at = entry.port;
    for (const std::string* field : {&at.name, &at.device, &at.byId, &at.serial}) {
        if (!field->empty() && *field == port) {
            return true;
        }
    }
    const auto given = DeviceFile(port);
    // A port that resolves to nothing never matches here, and an empty device or by-id field
    // resolves to an empty path, which cannot equal a non-empty one.
    return !given.empty() && (given == DeviceFile(at.device) || given == DeviceFile(at.byId));
}

} // namespace files
