/*
 * Finds the serial toolkit's lock file for a device and removes it once it has stayed empty past
 * the grace. FindLockFile takes the first regular file of that name in the folders' order.
 * RemoveAbandonedLockFile looks a second time before deleting a file younger than the grace.
 */
#include "device/AbandonedLockFile.h"

#include <QDir>

#include <thread>

namespace device {

std::vector<std::filesystem::path> SerialLockFolders() {
    return {"/var/lock",         "/etc/locks", "/var/spool/locks",
            "/var/spool/uucp",   "/tmp",       "/var/tmp",
            "/var/lock/lockdev", "/run/lock",  QDir::tempPath().toStdString()};
}

// Only a leading "/dev/" is dropped, so "/tmp/x" becomes "LCK.._tmp_x".
std::string LockFileName(const std::string& systemLocation) {
    std::string name = systemLocation;
    constexpr std::string_view kDev = "/dev/";
    if (name.starts_with(kDev)) {
        name.erase(0, kDev.size());
    }
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return "LCK.." + name;
}

LockFileState FindLockFile(const std::string& systemLocation,
                           const std::vector<std::filesystem::path>& folders) {
    const std::string name = LockFileName(systemLocation);
    for (const auto& folder : folders) {
        const auto path = folder / name;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(path, error);
        // symlink_status does not follow links, so a link of that name is passed over like a
        // missing file.
        if (error || !std::filesystem::is_regular_file(status)) {
            continue;
        }
        LockFileState state;
        state.path = path;
        // A size that cannot be read counts as not empty, so such a file is never removed.
        state.empty = std::filesystem::file_size(path, error) == 0 && !error;
        const auto written = std::filesystem::last_write_time(path, error);
        if (!error) {
            // If the time cannot be read, age stays 0, so a removal first waits the whole grace.
            state.age = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::filesystem::file_time_type::clock::now() - written);
        }
        return state;
    }
    return {};
}

bool RemoveAbandonedLockFile(const std::string& systemLocation,
                             const std::vector<std::filesystem::path>& folders) {
    LockFileState state = FindLockFile(systemLocation, folders);
    if (state.path.empty() || !state.empty) {
        return false;
    }
    // Example: a file found empty at 300 ms makes it sleep 700 ms and look again; it is removed
    // only if it is still there, still empty and at least 1000 ms old.
    if (state.age < kLockFileWriteGrace) {
        // A taker may be writing its number this very moment.
        std::this_thread::sleep_for(kLockFileWriteGrace - state.age);
        state = FindLockFile(systemLocation, folders);
        if (state.path.empty()) {
            return true; // its taker let go meanwhile
        }
        if (!state.empty || state.age < kLockFileWriteGrace) {
            return false;
        }
    }
    std::error_code error;
    return std::filesystem::remove(state.path, error) && !error;
}

} // namespace device
