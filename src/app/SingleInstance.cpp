#include "app/SingleInstance.h"

namespace app {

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
        return Result::AlreadyRunning;
    case QLockFile::PermissionError:
        failure_ = "Cannot create " + lockPath_ + ": Permission denied";
        return Result::Failed;
    default:
        failure_ = "Cannot create " + lockPath_ + ": the lock could not be taken";
        return Result::Failed;
    }
}

} // namespace app
