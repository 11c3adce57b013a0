/*
 * Converts history entries and prune records into single compact JSON lines and back. Each line
 * carries "v", a "kind" of "command" or "pruned", and a "utc" time. ParseHistoryLine needs a
 * readable utc and a known kind, and then fills exactly one of the two HistoryLine members.
 * Reading is lenient: absent or non-string fields become empty strings and bad offsets are
 * dropped, so among command lines only a missing id or time rejects one.
 */
#include "files/HistoryJson.h"

#include "files/HistoryTime.h"
#include "image/Cells.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace files {

namespace {
// The format's version: a reader that sees a higher one still reads the
// fields it knows.
constexpr int kVersion = 1;

// The explicit size keeps embedded zero bytes instead of ending the text at the first one.
QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// toString yields an empty string for anything that is not a JSON string, an absent key included.
std::string Text(const QJsonValue& value) {
    return value.toString().toStdString();
}

QJsonArray Offsets(const std::vector<int>& offsets) {
    QJsonArray array;
    for (int offset : offsets) {
        array.append(offset);
    }
    return array;
}

// Offsets out of range or not numbers are left out: no cell is made up.
std::vector<int> Offsets(const QJsonValue& value) {
    std::vector<int> offsets;
    for (const QJsonValue& item : value.toArray()) {
        // Anything that is not a number reads as -1, which the range test rejects. The last test
        // drops fractions, so 3.5 is left out while 3.0 becomes 3; only 0 up to image::kCells
        // minus one pass.
        const double number = item.toDouble(-1);
        if (number >= 0 && number < static_cast<int>(image::kCells) &&
            number == static_cast<int>(number)) {
            offsets.push_back(static_cast<int>(number));
        }
    }
    return offsets;
}

QJsonObject File(const NamedFile& file) {
    return {{"name", Text(file.name)}, {"sha256", Text(file.sha256)}};
}

std::optional<NamedFile> File(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    // A backup object without a name counts as none. A missing sha256 only leaves the hash empty.
    if (!object.contains("name")) {
        return std::nullopt;
    }
    return NamedFile{Text(object["name"]), Text(object["sha256"])};
}

const char* StateName(BackupState state) {
    switch (state) {
    case BackupState::None:
        return "none";
    case BackupState::Present:
        return "present";
    case BackupState::Removed:
        return "removed";
    case BackupState::Missing:
        return "missing";
    }
    // Reached only for a value outside the four enumerators.
    return "none";
}

// Compact output keeps the whole object on one line and adds no line end.
std::string Line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::optional<HistoryEntry> EntryFrom(const QJsonObject& object,
                                      std::chrono::system_clock::time_point when) {
    HistoryEntry entry;
    entry.id = Text(object["id"]);
    // The id is the one field a command entry cannot do without; HighestId in the journal relies
    // on it.
    if (entry.id.empty()) {
        return std::nullopt;
    }
    entry.when = when;
    entry.localTime = Text(object["local"]);
    entry.program = Text(object["program"]);
    const QJsonObject port = object["port"].toObject();
    entry.port = {Text(port["name"]), Text(port["device"]), Text(port["byId"]),
                  Text(port["serial"])};
    entry.loader = Text(object["loader"]);
    entry.command = Text(object["command"]);
    entry.reason = Text(object["reason"]);
    entry.sha256Before = Text(object["before"]);
    entry.sha256After = Text(object["after"]);
    entry.backup = File(object["backup"]);
    entry.writtenFrom = File(object["file"]);
    entry.written = Offsets(object["written"]);
    entry.failed = Offsets(object["failed"]);
    entry.outcome = Text(object["outcome"]);
    entry.message = Text(object["message"]);
    return entry;
}
} // namespace

std::string EntryJson(const HistoryEntry& entry, bool withState) {
    QJsonObject object{
        {"v", kVersion},
        {"kind", "command"},
        {"id", Text(entry.id)},
        {"utc", Text(UtcText(entry.when))},
        {"local", Text(entry.localTime)},
        {"program", Text(entry.program)},
        {"port", QJsonObject{{"name", Text(entry.port.name)},
                             {"device", Text(entry.port.device)},
                             {"byId", Text(entry.port.byId)},
                             {"serial", Text(entry.port.serial)}}},
        {"loader", Text(entry.loader)},
        {"command", Text(entry.command)},
        {"reason", Text(entry.reason)},
        {"written", Offsets(entry.written)},
        {"failed", Offsets(entry.failed)},
        {"outcome", Text(entry.outcome)},
        {"message", Text(entry.message)},
    };
    // The hashes, backup and file are written only when present. Their absence reads back as an
    // empty string or nothing, so an entry survives the round trip.
    if (!entry.sha256Before.empty()) {
        object["before"] = Text(entry.sha256Before);
    }
    if (!entry.sha256After.empty()) {
        object["after"] = Text(entry.sha256After);
    }
    if (entry.backup) {
        object["backup"] = File(*entry.backup);
    }
    if (entry.writtenFrom) {
        object["file"] = File(*entry.writtenFrom);
    }
    // These fields describe what a reader found out. EntryFrom never reads them back, and
    // fromIndex and backupState are left at their defaults.
    if (withState) {
        object["source"] = entry.fromIndex ? "index" : "history";
        object["backupState"] = StateName(entry.backupState);
        if (entry.backupState == BackupState::Removed) {
            object["removedUtc"] = Text(UtcText(entry.removedAt));
        }
    }
    return Line(object);
}

std::string PruneJson(const PruneRecord& record) {
    QJsonArray names;
    for (const std::string& name : record.files) {
        names.append(Text(name));
    }
    // The local time is derived from when with LocalText, whereas an entry writes the localTime it
    // already holds.
    return Line({{"v", kVersion},
                 {"kind", "pruned"},
                 {"utc", Text(UtcText(record.when))},
                 {"local", Text(LocalText(record.when))},
                 {"program", Text(record.program)},
                 {"files", names}});
}

std::optional<HistoryLine> ParseHistoryLine(std::string_view line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
    // A torn line, plain text or a top-level array all end here.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const auto when = ParseUtcText(Text(object["utc"]));
    if (!when) {
        return std::nullopt;
    }
    const std::string kind = Text(object["kind"]);
    HistoryLine parsed;
    if (kind == "command") {
        parsed.entry = EntryFrom(object, *when);
        if (!parsed.entry) {
            return std::nullopt;
        }
    } else if (kind == "pruned") {
        PruneRecord record{*when, Text(object["program"]), {}};
        // Names that are not strings are kept as empty strings rather than dropped.
        for (const QJsonValue& name : object["files"].toArray()) {
            record.files.push_back(Text(name));
        }
        parsed.prune = std::move(record);
    } else {
        return std::nullopt;
    }
    return parsed;
}

} // namespace files
