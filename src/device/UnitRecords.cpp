/*
 * Keeps a unit's backups and command history in the folder given at construction; without a
 * folder, keepCopy, whyNoHistory, record and prune do nothing and report no error. keepCopy stores
 * content through KeepBackup and turns a FileError into the Copy's error text. whyNoHistory checks
 * ahead that the history file can be opened for appending. entry fills in the time, program,
 * loader and port identity that record then appends.
 */
#include "device/UnitRecords.h"

#include "device/InterruptedWriteFolder.h"
#include "files/HistoryStore.h"
#include "files/PruneBackups.h"
#include "files/ReadBackup.h"
#include "image/FileDescriptor.h"
#include "image/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace device {

UnitRecords::Copy UnitRecords::keepCopy(std::span<const std::uint8_t> bytes, const PortName& port) {
    // An empty Copy has no file and no error, so callers read it as kept without a backup file.
    if (!keeping()) {
        return {};
    }
    try {
        const auto kept =
            files::KeepBackup(folder_, bytes, port.describe(), std::chrono::system_clock::now());
        return {kept.file, kept.sha256, {}};
    } catch (const image::FileError& error) {
        return {{}, {}, error.what()};
    }
}

std::string UnitRecords::whyNoHistory() {
    if (!keeping()) {
        return {};
    }
    const auto file = files::HistoryFile(folder_);
    std::error_code error;
    // A failure here is not reported itself; the open below then fails and names the file.
    std::filesystem::create_directories(file.parent_path(), error);
    const image::FileDescriptor fd(
        ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return "Cannot open " + file.string() + ": " + std::strerror(errno);
    }
    return {};
}

files::HistoryEntry UnitRecords::entry(const PortName& port, const char* command,
                                       const char* reason, std::optional<Loader> loader) const {
    files::HistoryEntry entry;
    entry.when = std::chrono::system_clock::now();
    entry.program = program_;
    entry.command = command;
    entry.reason = reason;
    if (loader) {
        entry.loader =
            *loader == Loader::Fast ? files::history::kFastLoader : files::history::kStandardLoader;
    }
    const PortIdentity identity = IdentifyPort(port.device, ports_);
    // The name the user knows: the label, or the device path when there is no label.
    entry.port.name = port.label.empty() ? port.device : port.label;
    entry.port.device = identity.device;
    // Only the first of the port's by-id names is kept, or none when it has none.
    entry.port.byId = identity.byId.empty() ? std::string{} : identity.byId.front();
    entry.port.serial = identity.serialNumber;
    return entry;
}

std::string UnitRecords::record(files::HistoryEntry entry) {
    if (!keeping()) {
        return {};
    }
    // Only the error text is passed on; empty means appended.
    return files::AppendHistory(folder_, std::move(entry)).error;
}

void UnitRecords::prune() {
    if (keeping()) {
        files::PruneBackups(folder_, std::chrono::system_clock::now(), program_);
    }
}

} // namespace device
