#include "device/InterruptedWriteFolder.h"

#include "device/PortProblem.h"
#include "image/FullTransfer.h"
#include "image/UserFolders.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace device {

namespace {
constexpr const char* kNotesFolder = "interrupted-writes";
constexpr const char* kDeviceKey = "device ";
constexpr const char* kStartedKey = "started ";
constexpr const char* kLastKey = "last-confirmed-offset ";
// The last line is rewritten in place after every echo: a fixed width keeps
// that one small write, with no new file and no rename per cell.
constexpr const char* kNone = "none";
constexpr std::size_t kLastWidth = 4; // "none" or "0x1F"

std::string LastField(int offset) {
    if (offset < 0) {
        return kNone;
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", offset & 0xFF);
    return text;
}

std::string UtcNow() {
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
    errno = written.error;
    return written.error == 0;
}

std::string Failure(const std::string& action, const std::filesystem::path& file, int error) {
    return "Cannot " + action + " " + file.string() + ": " + std::strerror(error);
}
} // namespace

std::string PortFileName(const std::string& device) {
    std::string name;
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

std::string CanonicalDevice(const std::string& device) {
    const std::string location = SystemLocation(device);
    std::error_code error;
    const auto resolved = std::filesystem::canonical(location, error);
    return error ? location : resolved.string();
}

std::filesystem::path InterruptedWritesFolderFor(const char* xdgStateHome, const char* home) {
    return image::UserFolderFor(image::UserData::State, xdgStateHome, home, kNotesFolder);
}

std::filesystem::path InterruptedWritesFolder() {
    return image::UserFolder(image::UserData::State, kNotesFolder);
}

InterruptedWriteFolder::InterruptedWriteFolder(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

InterruptedWriteFolder::~InterruptedWriteFolder() {
    // A write still under way keeps its note: that is the point of it.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::filesystem::path InterruptedWriteFolder::noteFile(const std::string& device) const {
    return folder_ / PortFileName(device);
}

std::optional<InterruptedWrite> InterruptedWriteFolder::find(const std::string& device) {
    if (folder_.empty()) {
        return std::nullopt;
    }
    std::ifstream in(noteFile(device));
    if (!in) {
        return std::nullopt;
    }
    InterruptedWrite note;
    note.device = CanonicalDevice(device);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(kDeviceKey)) {
            note.device = line.substr(std::strlen(kDeviceKey));
        } else if (line.starts_with(kStartedKey)) {
            note.started = line.substr(std::strlen(kStartedKey));
        } else if (line.starts_with(kLastKey)) {
            const std::string field = line.substr(std::strlen(kLastKey));
            note.lastConfirmed =
                field == kNone ? -1 : static_cast<int>(std::strtol(field.c_str(), nullptr, 16));
        }
    }
    // A note that cannot be read in full still stands: better one question
    // too many than a unit programmed by accident.
    return note;
}

bool InterruptedWriteFolder::begin(const std::string& device, std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (folder_.empty()) {
        reason = "Cannot note the write under way: neither XDG_STATE_HOME nor HOME names a folder";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) {
        reason = Failure("create", folder_, error.value());
        return false;
    }
    const std::string canonical = CanonicalDevice(device);
    current_ = noteFile(device);
    const int fd =
        ::open(current_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = Failure("create", current_, errno);
        return false;
    }
    const std::string text = "A write to this port began and has not finished.\n" +
                             std::string(kDeviceKey) + canonical + "\n" + kStartedKey + UtcNow() +
                             "\n" + kLastKey + LastField(-1) + "\n";
    // The note must outlive a power cut as well as a kill.
    if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
        reason = Failure("write", current_, errno);
        ::close(fd);
        ::unlink(current_.c_str());
        return false;
    }
    fd_ = fd;
    lastField_ = static_cast<off_t>(text.size() - kLastWidth - 1);
    return true;
}

void InterruptedWriteFolder::confirmed(int offset) {
    if (fd_ < 0) {
        return;
    }
    // One small write in place per cell. Not worth a failure of its own: the
    // note stands either way, only the last offset it names would be older.
    const std::string field = LastField(offset);
    [[maybe_unused]] const auto ignored = ::pwrite(fd_, field.data(), field.size(), lastField_);
}

bool InterruptedWriteFolder::finished(std::string& reason) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (current_.empty()) {
        return true;
    }
    const auto file = std::exchange(current_, {});
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        reason = Failure("remove", file, errno);
        return false;
    }
    return true;
}

bool InterruptedWriteFolder::clear(const std::string& device, std::string& reason) {
    if (folder_.empty()) {
        return true;
    }
    const auto file = noteFile(device);
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
        reason = Failure("remove", file, errno);
        return false;
    }
    return true;
}

} // namespace device
