#include "app/SingleInstance.h"

#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace {
// Whether the copy that wrote the lock may still run. Only a process that is
// certainly gone counts as not running: one on another machine, or one that
// cannot be asked about, is taken as running.
bool OwnerMayRun(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application)) {
        return true;
    }
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        return true;
    }
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string OwnerName(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return "another user";
    }
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return found->pw_name;
    }
    return "user " + std::to_string(info.st_uid);
}

std::string LeftBehindMessage(const std::string& lockPath) {
    const std::string owner = OwnerName(lockPath);
    return "The programmer that " + owner + " started is not running any more, but its lock file " +
           lockPath +
           " is still there and cannot be taken over.\nTo clear it, remove that file as " + owner +
           " or as an administrator, or start the programmer with TMPDIR set to a folder " +
           "of your own.";
}
} // namespace

SingleInstance::SingleInstance(const std::filesystem::path& workFile)
    : lock_(QString::fromStdString(workFile.string() + ".lock")),
      lockPath_(workFile.string() + ".lock") {
    // Held for the whole run: never taken for stale while we live.
    lock_.setStaleLockTime(0);
}

SingleInstance::Result SingleInstance::acquire() {
    if (lock_.tryLock(0)) {
        return Result::Acquired;
    }
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        // The toolkit takes over the lock of a copy that has gone whenever it
        // may delete the file; when it still fails, only the user can clear it.
        if (OwnerMayRun(lock_)) {
            return Result::AlreadyRunning;
        }
        failure_ = LeftBehindMessage(lockPath_);
        return Result::LeftBehind;
    case QLockFile::PermissionError:
        failure_ = "Cannot create " + lockPath_ + ": Permission denied";
        return Result::Failed;
    default:
        failure_ = "Cannot create " + lockPath_ + ": the lock could not be taken";
        return Result::Failed;
    }
}

} // namespace app
