#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace device {

// The serial toolkit marks a port as taken with a lock file, LCK..<name>,
// made empty and then given the taker's process number. A program killed
// between the two steps (a Ctrl+C or a kill at the very moment the port
// opens) leaves an empty file that names nobody, and the toolkit takes it
// for a busy port for half a minute. Such a file is abandoned once it has
// stayed empty longer than any taker needs to write its number.
inline constexpr std::chrono::milliseconds kLockFileWriteGrace{1000};

// The folders the toolkit looks in for its lock files, in its own order.
std::vector<std::filesystem::path> SerialLockFolders();

// "/dev/pts/3" -> "LCK..pts_3", "/dev/ttyUSB0" -> "LCK..ttyUSB0".
std::string LockFileName(const std::string& systemLocation);

// What is found of the device's lock file: none, one naming its taker, or
// an empty one and how long it has been so.
struct LockFileState {
    std::filesystem::path path; // empty when there is none
    bool empty = false;
    std::chrono::milliseconds age{0};
};
LockFileState FindLockFile(const std::string& systemLocation,
                           const std::vector<std::filesystem::path>& folders);

// Waits out the grace of an empty lock file of the device, then removes it
// if it is still empty. True when one was removed, so opening again may
// succeed; false when there was none, it names a taker, or it cannot be
// removed.
bool RemoveAbandonedLockFile(const std::string& systemLocation,
                             const std::vector<std::filesystem::path>& folders);

} // namespace device
