/*
 * Keeps interrupted-write notes as small text files in one folder, named by the port's escaped
 * canonical device. `begin` writes and fsyncs a note holding the port's identity and start time,
 * and keeps its descriptor open; `confirmed` then rewrites only the fixed-width last field in
 * place; `finished` closes the note and removes it. `find`, `others` and `clear` read every note
 * in the folder afresh and choose by `NoteMatches` or by the file name for the device. `confirmed`
 * only has an effect between a successful `begin` and `finished`.
 */
#include "device/InterruptedWriteFolder.h"

#include "device/PortProblem.h"
#include "image/FullTransfer.h"
#include "image/UserFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace device {

namespace {
constexpr const char* kNotesFolder = "interrupted-writes";
constexpr const char* kDeviceKey = "device ";
constexpr const char* kNameKey = "name ";
constexpr const char* kByIdKey = "by-id ";
constexpr const char* kSerialKey = "serial ";
constexpr const char* kUsbKey = "usb ";
constexpr const char* kStartedKey = "started ";
constexpr const char* kLastKey = "last-confirmed-offset ";
// The last line is rewritten in place after every echo: a fixed width keeps
// that one small write, with no new file and no rename per cell.
constexpr const char* kNone = "none";
constexpr std::size_t kLastWidth = 4; // "none" or "0x1F"

// Any offset outside 0..255 gives "none", and 31 gives "0x1F": every result is four characters, so
// a rewrite covers the old field exactly and never changes the file's length.
std::string LastField(int offset) {
    if (offset < 0 || offset > 0xFF) {
        return kNone;
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", offset & 0xFF);
    return text;
}

// "0x1F" or "none"; anything else is not known.
int ParseLastField(const std::string& field) {
    // "none" gives kNoneConfirmed and "0x1F" gives 31; a wrong width, a missing "0x" or a non-hex
    // digit gives kUnknownConfirmed. A line ending in '\r' is five characters long and reads as
    // unknown.
    if (field == kNone) {
        return kNoneConfirmed;
    }
    if (field.size() != kLastWidth || !field.starts_with("0x") ||
        !std::isxdigit(static_cast<unsigned char>(field[2])) ||
        !std::isxdigit(static_cast<unsigned char>(field[3]))) {
        return kUnknownConfirmed;
    }
    return static_cast<int>(std::strtol(field.c_str() + 2, nullptr, 16));
}

// 2024-05-01T12:00:00Z and nothing else.
bool IsUtcTime(const std::string& text) {
    // Built once, on the first call; regex_match must match the whole text, so leading or trailing
    // characters fail.
    static const std::regex kUtc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    return std::regex_match(text, kUtc);
}

// A field is one line: a line end in a name would start another field.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = '?';
        }
    }
    return text;
}

std::string UtcNow() {
    // gmtime_r converts to UTC, and the format is the one IsUtcTime accepts, so ParseNote keeps a
    // time written here.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    const image::Transfer written = image::WriteFully(
        fd, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // errno carries the transfer's error so that `begin` can report it through errno, the same way
    // as a failed fsync.
    errno = written.error;
    return written.error == 0;
}

std::string Failure(const std::string& action, const std::filesystem::path& file, int error) {
    return "Cannot " + action + " " + file.string() + ": " + std::strerror(error);
}
} // namespace

std::string PortFileName(const std::string& device) {
    std::string name;
    // '%' is escaped as well, so a device whose name already holds "%2F" cannot collide with an
    // escaped '/': "/dev/a%b" gives "%2Fdev%2Fa%25b".
    for (const char c : CanonicalDevice(device)) {
        if (c == '/') {
            name += "%2F";
        } else if (c == '%') {
            name += "%25";
        } else {
            name += c;
        }
    }
    return name;
}

std::filesystem::path InterruptedWritesFolderFor(const char* xdgStateHome, const char* home) {
    return image::UserFolderFor(image::UserData::State, xdgStateHome, home, kNotesFolder);
}

std::filesystem::path InterruptedWritesFolder() {
    return image::UserFolder(image::UserData::State, kNotesFolder);
}

std::string NoteText(const InterruptedWrite& note) {
    std::string text = "A write to this port began and has not finished.\n";
    text += kDeviceKey + OneLine(note.device) + "\n";
    text += kNameKey + OneLine(note.chosenName) + "\n";
    for (const std::string& link : note.byId) {
        text += kByIdKey + OneLine(link) + "\n";
    }
    // Serial and USB lines are left out when empty; ParseNote then leaves those fields empty too.
    if (!note.serialNumber.empty()) {
        text += kSerialKey + OneLine(note.serialNumber) + "\n";
    }
    if (!note.usbId.empty()) {
        text += kUsbKey + OneLine(note.usbId) + "\n";
    }
    // Not passed through OneLine: it comes from UtcNow, whose format has no line end.
    text += kStartedKey + note.started + "\n";
    // Last, at a fixed width: rewritten in place after every answer.
    text += kLastKey + LastField(note.lastConfirmed) + "\n";
    return text;
}

InterruptedWrite ParseNote(const std::string& text) {
    InterruptedWrite note;
    // Starts as unknown, so a note cut off before its last line reads as unknown, never as none.
    note.lastConfirmed = kUnknownConfirmed;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the key and keeps the rest; for a key seen twice the later line wins, except
        // by-id lines, which all accumulate.
        const auto field = [&line](const char* key) { return line.substr(std::strlen(key)); };
        if (line.starts_with(kDeviceKey)) {
            note.device = field(kDeviceKey);
        } else if (line.starts_with(kNameKey)) {
            note.chosenName = field(kNameKey);
        } else if (line.starts_with(kByIdKey)) {
            note.byId.push_back(field(kByIdKey));
        } else if (line.starts_with(kSerialKey)) {
            note.serialNumber = field(kSerialKey);
        } else if (line.starts_with(kUsbKey)) {
            note.usbId = field(kUsbKey);
        } else if (line.starts_with(kStartedKey)) {
            const std::string started = field(kStartedKey);
            // A start time not in the exact UTC form is kept as empty.
            note.started = IsUtcTime(started) ? started : "";
        } else if (line.starts_with(kLastKey)) {
            note.lastConfirmed = ParseLastField(field(kLastKey));
        }
    }
    return note;
}

bool NoteMatches(const InterruptedWrite& note, const PortIdentity& port) {
    // An empty field never matches on its own; the serial number only counts together with an
    // equal USB id.
    if (!note.device.empty() && note.device == port.device) {
        return true;
    }
    if (!note.chosenName.empty() && note.chosenName == port.chosenName) {
        return true;
    }
    for (const std::string& link : note.byId) {
        // The stable name leads to this port now, whatever node it had then.
        if (link == port.chosenName || CanonicalDevice(link) == port.device) {
            return true;
        }
    }
    return !note.serialNumber.empty() && note.serialNumber == port.serialNumber &&
           note.usbId == port.usbId;
}

InterruptedWriteFolder::InterruptedWriteFolder(std::filesystem::path folder, PortList* ports,
                                               std::filesystem::path byIdFolder)
    : folder_(std::move(folder)), ports_(ports), byIdFolder_(std::move(byIdFolder)) {}

// A write still under way keeps its note: that is the point of it.
InterruptedWriteFolder::~InterruptedWriteFolder() = default;

std::filesystem::path InterruptedWriteFolder::noteFile(const std::string& device) const {
    return folder_ / PortFileName(device);
}

PortIdentity InterruptedWriteFolder::identify(const std::string& device) {
    return IdentifyPort(device, ports_, byIdFolder_);
}

std::vector<InterruptedWriteFolder::StoredNote> InterruptedWriteFolder::notes() const {
    std::vector<StoredNote> found;
    if (folder_.empty()) {
        return found;
    }
    std::error_code error;
    // With an error code the iterator is empty when the folder is missing or unreadable, so no
    // notes are found; files that cannot be opened are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::ifstream in(entry.path());
        if (!in) {
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        // A note that cannot be read in full still stands: better one
        // question too many than a unit programmed by accident.
        found.push_back({entry.path(), ParseNote(text.str())});
    }
    // Sorted by path so that `find` returns the same note each time when several match.
    std::sort(found.begin(), found.end(),
              [](const StoredNote& a, const StoredNote& b) { return a.file < b.file; });
    return found;
}

std::optional<InterruptedWrite> InterruptedWriteFolder::find(const std::string& device) {
    const PortIdentity port = identify(device);
    for (const StoredNote& stored : notes()) {
        // The file named for this device counts even when its contents match nothing, for example
        // when its fields could not be read.
        if (NoteMatches(stored.note, port) || stored.file == noteFile(device)) {
            return stored.note;
        }
    }
    return std::nullopt;
}

std::vector<InterruptedWrite> InterruptedWriteFolder::others(const std::string& device) {
    const PortIdentity port = identify(device);
    std::vector<InterruptedWrite> found;
    for (const StoredNote& stored : notes()) {
        // Exactly the notes `find` would not consider, by the same two tests negated.
        if (!NoteMatches(stored.note, port) && stored.file != noteFile(device)) {
            found.push_back(stored.note);
        }
    }
    return found;
}

image::Status InterruptedWriteFolder::begin(const std::string& device) {
    // Drops the handle of any earlier note without removing that file; `current_` is then pointed
    // at this device's note.
    fd_.reset();
    if (folder_.empty()) {
        return image::Status::Failed(
            "Cannot note the write under way: neither XDG_STATE_HOME nor HOME names a folder");
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        return image::Status::Failed(Failure("create", folder_, error.value()));
    }
    const PortIdentity port = identify(device);
    InterruptedWrite note;
    note.device = port.device;
    note.chosenName = port.chosenName;
    note.byId = port.byId;
    note.serialNumber = port.serialNumber;
    note.usbId = port.usbId;
    note.started = UtcNow();
    note.lastConfirmed = kNoneConfirmed;
    current_ = noteFile(device);
    image::FileDescriptor fd(
        ::open(current_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return image::Status::Failed(Failure("create", current_, errno));
    }
    const std::string text = NoteText(note);
    // The note must outlive a power cut as well as a kill.
    if (!WriteAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
        // The failure is built first because reset and unlink may change errno; the half-written
        // file is removed so it does not stand as a note.
        image::Status failed = image::Status::Failed(Failure("write", current_, errno));
        fd.reset();
        ::unlink(current_.c_str());
        return failed;
    }
    fd_ = std::move(fd);
    // The text ends with the four-character field and "\n": for a 200-byte text the field covers
    // bytes 195..198 and the line end is byte 199.
    lastField_ = static_cast<off_t>(text.size() - kLastWidth - 1);
    return image::Status::Ok();
}

void InterruptedWriteFolder::confirmed(int offset) {
    // No note is open when `begin` was never called, failed, or `finished` has already run.
    if (!fd_.valid()) {
        return;
    }
    // One small write in place per cell. Not worth a failure of its own: the
    // note stands either way, only the last offset it names would be older.
    const std::string field = LastField(offset);
    // pwrite leaves the file position alone and is not followed by fsync, so after a power cut the
    // field may still name an older offset.
    [[maybe_unused]] const auto ignored =
        ::pwrite(fd_.get(), field.data(), field.size(), lastField_);
}

image::Status InterruptedWriteFolder::finished() {
    // The handle is closed first; a note that is already gone (ENOENT) counts as success, and
    // clearing `current_` makes a second call return Ok.
    fd_.reset();
    if (current_.empty()) {
        return image::Status::Ok();
    }
    const auto file = std::exchange(current_, {});
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        return image::Status::Failed(Failure("remove", file, errno));
    }
    return image::Status::Ok();
}

image::Status InterruptedWriteFolder::clear(const std::string& device) {
    const PortIdentity port = identify(device);
    for (const StoredNote& stored : notes()) {
        if (!NoteMatches(stored.note, port) && stored.file != noteFile(device)) {
            continue;
        }
        // Every matching note is removed, the open note of a write under way included, and the
        // loop stops at the first removal that fails.
        if (::unlink(stored.file.c_str()) != 0 && errno != ENOENT) {
            return image::Status::Failed(Failure("remove", stored.file, errno));
        }
    }
    return image::Status::Ok();
}

} // namespace device
