#pragma once

#include "device/BootedLoaders.h"
#include "device/PortList.h"
#include "device/SerialLink.h"
#include "files/HistoryEntry.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace device {

// What the commands keep of a unit for its technician: a backup of every
// content read, and an entry in the history for every command that reached
// it, in the user's data folder, whichever program sent it. A records object
// without a folder keeps nothing (for tests that do not look at them).
class UnitRecords {
public:
    UnitRecords() = default;
    UnitRecords(std::filesystem::path backupFolder, std::string program, PortList* ports = nullptr)
        : folder_(std::move(backupFolder)), program_(std::move(program)), ports_(ports) {}

    bool keeping() const { return !folder_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }

    struct Copy {
        std::filesystem::path file; // where it was kept
        std::string sha256;
        std::string error; // why it was not: the file and the system's reason
    };
    // Keeps the unit's content as a backup of its own.
    Copy keepCopy(std::span<const std::uint8_t> bytes, const PortName& port);

    // Why an entry cannot be appended to the history now; empty when it can.
    // A write must not start without it, as without its backup.
    std::string whyNoHistory();

    // A new entry for a command on the port, with the program, the port as
    // the user knows it and the time filled in.
    files::HistoryEntry entry(const PortName& port, const char* command, const char* reason,
                              std::optional<Loader> loader) const;
    // Appends it; why it could not be, or empty.
    std::string record(files::HistoryEntry entry);

    // Lets go the backups the user's keeping rule no longer keeps. What it
    // cannot do is left for `torvenctl history --prune` to say: a backup
    // kept too long costs nothing but room.
    void prune();

private:
    std::filesystem::path folder_;
    std::string program_;
    PortList* ports_ = nullptr;
};

} // namespace device
